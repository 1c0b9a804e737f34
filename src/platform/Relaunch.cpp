#include "Relaunch.h"

#include "SingleInstance.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QTimer>

Q_LOGGING_CATEGORY(lcRelaunch, "com.quorvel.Quorvel.Relaunch")

namespace relaunch {

QProcessEnvironment withoutQuorvelVariables(const QProcessEnvironment &env)
{
    QProcessEnvironment out = env;
    const QStringList keys = env.keys();
    for (const QString &key : keys) {
        if (key.startsWith(QLatin1String("QUORVEL_"), Qt::CaseSensitive))
            out.remove(key);
    }
    return out;
}

bool startDetachedChild(const QString &program, const QStringList &args)
{
    QProcess child;
    child.setProgram(program);
    child.setArguments(args);
    child.setProcessEnvironment(withoutQuorvelVariables(QProcessEnvironment::systemEnvironment()));
    child.setStandardInputFile(QProcess::nullDevice());
    return child.startDetached();
}

void relaunchApplication()
{
    // /proc/self/exe names the running binary even if it was started through
    // a symlink or a relative path from another folder.
    QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (program.isEmpty())
        program = QCoreApplication::applicationFilePath();
    // Free the socket first: the new process becomes the primary instance.
    if (SingleInstance *instance = SingleInstance::current())
        instance->stop();
    if (!startDetachedChild(program, {QString::fromLatin1(relaunchedFlag)}))
        qCWarning(lcRelaunch) << "Relaunch could not start" << program;
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

} // namespace relaunch
