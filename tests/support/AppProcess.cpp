#include "AppProcess.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>

namespace testsupport {

AppProcess::AppProcess(const QMap<QString, QString> &environment, Launch launch)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
        const QString path = m_dir.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(path);
        env.insert(QLatin1String(name), path);
    }
    const QString home = m_dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    env.insert(QStringLiteral("HOME"), home);
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        env.insert(it.key(), it.value());
    m_process.setProcessEnvironment(env);
    QDir().mkpath(m_dir.filePath(QStringLiteral("xdg_config_home/Quorvel")));
    QFile defaults(m_dir.filePath(QStringLiteral("xdg_config_home/Quorvel/defaults.json")));
    if (defaults.open(QIODevice::WriteOnly))
        defaults.write(R"({"quorvel.quickstart.seen": true})");
    if (launch == Launch::now)
        start();
}

void AppProcess::start(const QStringList &arguments)
{
    m_process.start(QStringLiteral(QUORVEL_BINARY_DIR "/src/app/quorvel"), arguments);
}

AppProcess::~AppProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(2000);
}

QString AppProcess::log() const
{
    QFile f(m_dir.filePath(QStringLiteral("xdg_state_home/Quorvel/quorvel.log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool AppProcess::waitForLog(const QString &text, int count, int timeoutMs) const
{
    return waitUntil([&] { return log().count(text) >= count; }, timeoutMs);
}

QString AppProcess::finish(int timeoutMs)
{
    m_process.waitForFinished(timeoutMs);
    return QString::fromUtf8(m_process.readAllStandardError());
}

} // namespace testsupport
