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
    enum class Launch { now, later };
    // Launch::later leaves the process to `start`, for a test that first
    // fills its environment with paths inside the app's folder.
    explicit AppProcess(const QMap<QString, QString> &environment = {}, Launch launch = Launch::now);
    ~AppProcess();

    void start(const QStringList &arguments = {});
    QProcess &process() { return m_process; }
    const QProcess &process() const { return m_process; }
    // A path inside the app's private folder ("home/…", "xdg_config_home/…").
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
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
