#pragma once
// Tells the maker's web platform, in one fire-and-forget request, that another
// program drove the app through one of its links and named itself ("x-source").
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

// Sends the report through the app's reporter (the build's platform address;
// nothing is sent when the build has none). Returns at once.
void reportInvocation(const QString &source, const QString &action);

class InvocationReporter : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxSourceLength = 64;
    static constexpr int timeoutMs = 8000;

    // The app's reporter, over the address fixed at build time.
    static InvocationReporter &shared();

    using DeviceProvider = std::function<std::optional<QString>()>;

    // `baseUrl` must be https; `allowLoopbackHttp` also admits plain http to
    // 127.0.0.1 (tests run a local server). `device` yields the machine
    // identifier; by default the app-specific hash of the machine id.
    explicit InvocationReporter(const QUrl &baseUrl, bool allowLoopbackHttp = false, DeviceProvider device = {},
                                QObject *parent = nullptr);

    // The endpoint, or an empty URL when no acceptable address is configured.
    QUrl endpoint() const { return m_endpoint; }

    // Starts the request; false when nothing was sent (empty source, no address).
    bool report(const QString &source, const QString &action);

    // The source as sent: trimmed, lower-cased, capped.
    static QString cleanSource(const QString &source);

private:
    QUrl m_endpoint;
    DeviceProvider m_device;
    QNetworkAccessManager m_network;
};
