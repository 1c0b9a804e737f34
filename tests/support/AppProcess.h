#pragma once
// The built quorvel binary started for a test, with a home and XDG folders of
// its own (the quick-start window marked as seen). Reads its log file and
// collects the stderr of a self-test run.
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class AppProcess
{
public:
    explicit AppProcess(const QMap<QString, QString> &environment = {});
    ~AppProcess();

    QProcess &process() { return m_process; }
    // The app's log file so far.
    QString log() const;
    // Polls the log until `text` occurs at least `count` times.
    bool waitForLog(const QString &text, int count = 1, int timeoutMs = 20000) const;
    // Waits for the process to end; returns its stderr.
    QString finish(int timeoutMs);

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};

} // namespace testsupport
