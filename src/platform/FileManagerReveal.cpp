#include "platform/FileManagerReveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace FileManagerReveal {

void reveal(const QString &path, std::function<void(const QString &)> openFolder,
            std::function<void(bool)> done, std::function<void()> failed)
{
    const QFileInfo info(path);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    auto fallback = [folder, openFolder, done, failed] {
        bool opened = true;
        if (openFolder)
            openFolder(folder);
        else
            opened = QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        if (!opened && failed)
            failed();
        if (done)
            done(false);
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        fallback();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, fallback, done] {
        watcher->deleteLater();
        if (watcher->isError()) {
            fallback(); // no file manager speaks the interface here
            return;
        }
        if (done)
            done(true);
    });
}

} // namespace FileManagerReveal
