#pragma once
// The featured-apps document of the maker's web platform and its decoding.
// The decoder is lenient per application (a bad entry is dropped, a bad
// optional field takes its fallback) and strict about "ok".
#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

struct FeaturedApp {
    QString slug;
    QString nameZh;
    QString nameEn;
    QString introZh;
    QString introEn;
    QString icon;
    QString homepageZh;
    QString homepageEn;
    qint64 stars = 5; // as decoded; the display limits it to 0-5
    QString bundleId; // decoded for completeness; the listed apps are for another platform
    QString downloadURLString;
    QString badgeZh;
    QString badgeEn;

    QString name(bool chinese) const { return chinese ? nameZh : nameEn; }
    QString intro(bool chinese) const { return chinese ? introZh : introEn; }
    QString homepage(bool chinese) const { return chinese ? homepageZh : homepageEn; }
    QString badge(bool chinese) const { return chinese ? badgeZh : badgeEn; }
    std::optional<QUrl> iconURL() const;
    // Where "免费下载" goes: the download address, else the homepage.
    std::optional<QUrl> downloadTarget(bool chinese) const;
    // The stars shown: `stars` clamped to 0-5.
    int displayedStars() const;
};

struct FeaturedAppsResponse {
    bool ok = false;
    QList<FeaturedApp> apps;
};

// Nothing when the body is not the document (not a JSON object, or "ok"
// missing or not a boolean).
std::optional<FeaturedAppsResponse> decodeFeaturedApps(const QByteArray &body);

// The URL when `text` parses as an http or https URL (scheme compared in
// lower case); nothing otherwise.
std::optional<QUrl> webURL(const QString &text);

// True when the first of the system's UI languages begins with "zh".
bool prefersChineseContent();

// The list's address under the platform's base address: "api/apps.php?exclude=quorvel".
QUrl featuredAppsEndpoint(const QUrl &platformBase);
