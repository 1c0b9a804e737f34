// A stand-in application for the relaunch test. First start: becomes the
// single instance, relaunches itself and quits. Relaunched start (with the
// flag): waits for the socket, then writes what it saw to $PROBE_OUT.
#include "platform/Relaunch.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool relaunched = app.arguments().contains(QString::fromLatin1(relaunch::relaunchedFlag));
    SingleInstance instance(QStringLiteral("probe"));
    const auto role = instance.start({}, relaunched ? 5000 : 0);
    if (role != SingleInstance::Role::primary)
        return 3;
    if (!relaunched) {
        QTimer::singleShot(0, [] { relaunch::relaunchApplication(); });
        return app.exec();
    }
    QFile out(qEnvironmentVariable("PROBE_OUT"));
    if (!out.open(QIODevice::WriteOnly))
        return 4;
    out.write(QCoreApplication::applicationFilePath().toUtf8() + '\n');
    out.write("force=" + qgetenv("QUORVEL_FORCE_ONBOARDING") + '\n');
    out.write("lower=" + qgetenv("quorvel_lower") + '\n');
    out.write("path=" + qgetenv("PATH") + '\n');
    return 0;
}
