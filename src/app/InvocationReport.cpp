#include "app/InvocationReport.h"

#include "platform/MachineId.h"

#include "core/OutboundUrl.h"

#include <BuildConfig.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>


void reportInvocation(const QString &source, const QString &action)
{
    InvocationReporter::shared().report(source, action);
}

InvocationReporter &InvocationReporter::shared()
{
    static InvocationReporter *instance = new InvocationReporter(QUrl(QStringLiteral(QUORVEL_PLATFORM_BASE_URL)));
    return *instance;
}

InvocationReporter::InvocationReporter(const QUrl &baseUrl, bool allowLoopbackHttp, DeviceProvider device,
                                       QObject *parent)
    : QObject(parent), m_device(std::move(device))
{
    if (!isAllowedOutboundUrl(baseUrl, allowLoopbackHttp))
        return;
    QUrl base = baseUrl;
    if (!base.path().endsWith(QLatin1Char('/')))
        base.setPath(base.path() + QLatin1Char('/'));
    m_endpoint = base.resolved(QUrl(QStringLiteral("api/invoke.php")));
}

QString InvocationReporter::cleanSource(const QString &source)
{
    return source.trimmed().toLower().left(maxSourceLength);
}

bool InvocationReporter::report(const QString &source, const QString &action)
{
    const QString cleaned = cleanSource(source);
    if (cleaned.isEmpty() || m_endpoint.isEmpty())
        return false;

    QJsonObject body{{QStringLiteral("source"), cleaned},
                     {QStringLiteral("target"), QStringLiteral("quorvel")},
                     {QStringLiteral("action"), action}};
    const std::optional<QString> device =
        m_device ? m_device() : appSpecificMachineId(QByteArrayLiteral("com.quorvel.Quorvel"));
    if (device)
        body.insert(QStringLiteral("device"), *device);

    QNetworkRequest request(m_endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = m_network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // The reply, its status and any error are of no interest: just let it go.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    return true;
}
