#pragma once
// The update check. Nothing is ever downloaded or run: the app reads a small
// version document over HTTPS from the address fixed at build time and tells
// the user whether a newer version exists (opening its download page when the
// user asked and one does; the launch check only tells). Without an address
// the check is off and the menu hides its row.
//
// Version document (JSON): {"version": "1.2.0", "url": "https://…/download"}.
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVersionNumber>
#include <functional>
#include <optional>

class UpdaterService : public QObject
{
    Q_OBJECT
public:
    static constexpr int timeoutMs = 10000;
    static constexpr qint64 maxDocumentBytes = 64 * 1024;
    // Stored in the user defaults; true means "check at launch".
    static inline const QString automaticCheckKey = QStringLiteral("quorvel.updates.automaticallyDownloadsUpdates");

    // The app's service over the build's address and version.
    static UpdaterService &shared();

    // `allowLoopbackHttp` admits plain http to 127.0.0.1 (tests only).
    UpdaterService(const QUrl &documentUrl, const QString &currentVersion, bool allowLoopbackHttp = false,
                   QObject *parent = nullptr);

    // False when no acceptable address was configured.
    bool isConfigured() const { return m_documentUrl.isValid() && !m_documentUrl.isEmpty(); }

    // The user asked: always reports the outcome.
    void checkForUpdates();
    // At launch, when the automatic setting is on: reports only a newer version.
    void checkAtLaunchIfEnabled();

    bool automaticallyDownloadsUpdates() const;
    void setAutomaticallyDownloadsUpdates(bool on);

    struct VersionInfo
    {
        QVersionNumber version;
        QUrl downloadUrl; // https only; empty otherwise
    };
    // Parses the version document; none when it is not one.
    static std::optional<VersionInfo> parseDocument(const QByteArray &json);

    // Where results go (a toast by default) and how a page is opened (the
    // desktop's browser by default); tests replace both.
    std::function<void(const QString &text, const QString &icon)> notify;
    std::function<void(const QUrl &)> openUrl;

signals:
    // A check ended: "newer", "current" or "failed".
    void checkFinished(const QString &outcome);

private:
    void check(bool userInitiated);

    QUrl m_documentUrl;
    QVersionNumber m_current;
    QNetworkAccessManager m_network;
    bool m_checking = false;
};
