#include "app/UpdaterService.h"

#include "core/Log.h"
#include "core/ToastPresenter.h"
#include "core/UserDefaults.h"

#include "core/OutboundUrl.h"

#include <BuildConfig.h>

#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>


UpdaterService &UpdaterService::shared()
{
    static UpdaterService *instance =
        new UpdaterService(QUrl(QStringLiteral(QUORVEL_UPDATE_URL)), QStringLiteral(QUORVEL_VERSION));
    return *instance;
}

UpdaterService::UpdaterService(const QUrl &documentUrl, const QString &currentVersion, bool allowLoopbackHttp,
                               QObject *parent)
    : QObject(parent), m_current(QVersionNumber::fromString(currentVersion))
{
    if (isAllowedOutboundUrl(documentUrl, allowLoopbackHttp))
        m_documentUrl = documentUrl;
    notify = [](const QString &text, const QString &icon) { ToastPresenter::shared().show(text, icon); };
    openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
}

bool UpdaterService::automaticallyDownloadsUpdates() const
{
    return UserDefaults::standard().boolValue(automaticCheckKey, false);
}

void UpdaterService::setAutomaticallyDownloadsUpdates(bool on)
{
    UserDefaults::standard().setBool(automaticCheckKey, on);
}

void UpdaterService::checkForUpdates()
{
    check(true);
}

void UpdaterService::checkAtLaunchIfEnabled()
{
    if (automaticallyDownloadsUpdates())
        check(false);
}

std::optional<UpdaterService::VersionInfo> UpdaterService::parseDocument(const QByteArray &json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    const QVersionNumber version = QVersionNumber::fromString(o.value(QStringLiteral("version")).toString());
    if (version.isNull())
        return std::nullopt;
    VersionInfo info{version, {}};
    const QUrl url(o.value(QStringLiteral("url")).toString());
    // The page is opened in the browser: only an https page, never a file or
    // a custom scheme that could start a program.
    if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty())
        info.downloadUrl = url;
    return info;
}

void UpdaterService::check(bool userInitiated)
{
    if (!isConfigured() || m_checking)
        return;
    m_checking = true;
    QNetworkRequest request(m_documentUrl);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = m_network.get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maxDocumentBytes)
            reply->abort(); // not a version document
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, userInitiated] {
        reply->deleteLater();
        m_checking = false;
        std::optional<VersionInfo> info;
        if (reply->error() == QNetworkReply::NoError)
            info = parseDocument(reply->read(maxDocumentBytes));
        if (!info) {
            qCWarning(lcApp) << "Update check failed:"
                             << (reply->error() == QNetworkReply::NoError ? QStringLiteral("not a version document")
                                                                          : reply->errorString());
            if (userInitiated)
                notify(QStringLiteral("检查更新失败，请稍后再试"), QStringLiteral("xmark.circle"));
            emit checkFinished(QStringLiteral("failed"));
            return;
        }
        if (info->version > m_current) {
            qCInfo(lcApp) << "Update available:" << info->version.toString();
            // A browser window popping up at login would be unasked for: the
            // launch check only tells; the page opens when the user checked.
            if (userInitiated) {
                notify(QStringLiteral("发现新版本 %1").arg(info->version.toString()), QStringLiteral("arrow.down.circle"));
                if (!info->downloadUrl.isEmpty())
                    openUrl(info->downloadUrl);
            } else {
                notify(QStringLiteral("发现新版本 %1 · 在菜单中选择“检查更新…”前往下载").arg(info->version.toString()),
                       QStringLiteral("arrow.down.circle"));
            }
            emit checkFinished(QStringLiteral("newer"));
            return;
        }
        qCInfo(lcApp) << "No update: running" << m_current.toString() << ", latest" << info->version.toString();
        if (userInitiated)
            notify(QStringLiteral("已是最新版本"), QStringLiteral("checkmark.circle"));
        emit checkFinished(QStringLiteral("current"));
    });
}
