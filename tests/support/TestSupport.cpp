#include "TestSupport.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QThread>

namespace testsupport {

bool waitUntil(const std::function<bool()> &pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

void isolateXdgDirs(const QTemporaryDir &dir)
{
    const QString base = dir.path();
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
        const QString path = base + QLatin1Char('/') + QString::fromLatin1(name).toLower();
        QDir().mkpath(path);
        qputenv(name, path.toUtf8());
    }
}

bool haveX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && !qEnvironmentVariableIsEmpty("DISPLAY");
}

QStringList readAloud(QObject *root)
{
    QStringList out;
    std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
        if (!node || node->state().invisible)
            return;
        const QString name = node->text(QAccessible::Name);
        if (!name.isEmpty())
            out << name;
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(root));
    return out;
}

QStringList otherPlatformWords()
{
    return {QStringLiteral("系统设置"), QStringLiteral("隐私与安全性"), QStringLiteral("屏幕录制权限"),
            QStringLiteral("授权"),     QStringLiteral("辅助功能"),     QStringLiteral("钥匙串"),
            QStringLiteral("触控 ID"),  QStringLiteral("macOS"),        QStringLiteral("访达"),
            QStringLiteral("Command"),  QStringLiteral("Option"),       QStringLiteral("⌘"),
            QStringLiteral("⌥")};
}

} // namespace testsupport
