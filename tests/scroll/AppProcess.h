#pragma once
// The built quorvel binary in a process of its own, with a private HOME and
// XDG folders, for the end-to-end scroll tests.
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

namespace scrolltest {

inline QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

struct AppProcess {
    QTemporaryDir dir;
    QProcess process;

    explicit AppProcess(const QMap<QString, QString> &extraEnv = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
            const QString p = dir.filePath(QString::fromLatin1(name).toLower());
            QDir().mkpath(p);
            env.insert(QLatin1String(name), p);
        }
        QDir().mkpath(path(QStringLiteral("home")));
        env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        for (auto it = extraEnv.cbegin(); it != extraEnv.cend(); ++it)
            env.insert(it.key(), it.value());
        process.setProcessEnvironment(env);
        // Not a first start: no quick-start window over the capture.
        QDir().mkpath(path(QStringLiteral("xdg_config_home/Quorvel")));
        QFile defaults(path(QStringLiteral("xdg_config_home/Quorvel/defaults.json")));
        if (defaults.open(QIODevice::WriteOnly))
            defaults.write(R"({"quorvel.quickstart.seen": true})");
    }
    ~AppProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000))
                process.kill();
            process.waitForFinished(2000);
        }
    }
    void start(const QStringList &args = {})
    {
        process.start(QStringLiteral(QUORVEL_BINARY_DIR "/src/app/quorvel"), args);
    }
    QString path(const QString &relative) const { return dir.filePath(relative); }
    QString log() const
    {
        QFile f(path(QStringLiteral("xdg_state_home/Quorvel/quorvel.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    bool waitForLog(const QString &text, int timeoutMs = 20000) const
    {
        return testsupport::waitUntil([&] { return log().contains(text); }, timeoutMs);
    }
};

} // namespace scrolltest
