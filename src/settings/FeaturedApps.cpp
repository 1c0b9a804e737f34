#include "settings/FeaturedApps.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

QString stringOr(const QJsonObject &o, const char *key, const QString &fallback = QString())
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : fallback;
}

// An English field that is missing, not a string or empty takes the Chinese one.
QString englishOr(const QJsonObject &o, const char *key, const QString &chinese)
{
    const QString en = stringOr(o, key);
    return en.isEmpty() ? chinese : en;
}

// A number is cut to its integer part; one beyond the integer range saturates
// instead of failing. A string counts only when it is a plain decimal integer.
qint64 decodeStars(const QJsonValue &v)
{
    constexpr qint64 fallback = 5;
    if (v.isDouble()) {
        const double d = std::trunc(v.toDouble());
        if (d >= 9.2e18)
            return std::numeric_limits<qint64>::max();
        if (d <= -9.2e18)
            return std::numeric_limits<qint64>::min();
        return static_cast<qint64>(d);
    }
    if (v.isString()) {
        static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
        const QString s = v.toString();
        if (!integer.match(s).hasMatch())
            return fallback;
        bool ok = false;
        const qint64 n = s.toLongLong(&ok);
        return ok ? n : fallback;
    }
    return fallback;
}

std::optional<FeaturedApp> decodeApp(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    if (!o.value(QLatin1String("slug")).isString() || !o.value(QLatin1String("name_zh")).isString())
        return std::nullopt;
    FeaturedApp app;
    app.slug = stringOr(o, "slug");
    app.nameZh = stringOr(o, "name_zh");
    app.nameEn = englishOr(o, "name_en", app.nameZh);
    app.introZh = stringOr(o, "intro_zh");
    app.introEn = englishOr(o, "intro_en", app.introZh);
    app.icon = stringOr(o, "icon");
    app.homepageZh = stringOr(o, "homepage_zh");
    app.homepageEn = englishOr(o, "homepage_en", app.homepageZh);
    app.stars = decodeStars(o.value(QLatin1String("stars")));
    app.bundleId = stringOr(o, "bundle_id");
    app.downloadURLString = stringOr(o, "download_url");
    app.badgeZh = stringOr(o, "badge_zh");
    app.badgeEn = englishOr(o, "badge_en", app.badgeZh);
    return app;
}

} // namespace

std::optional<QUrl> FeaturedApp::iconURL() const
{
    return webURL(icon);
}

std::optional<QUrl> FeaturedApp::downloadTarget(bool chinese) const
{
    if (auto url = webURL(downloadURLString))
        return url;
    return webURL(homepage(chinese));
}

int FeaturedApp::displayedStars() const
{
    return static_cast<int>(std::clamp<qint64>(stars, 0, 5));
}

std::optional<FeaturedAppsResponse> decodeFeaturedApps(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    const QJsonValue ok = root.value(QLatin1String("ok"));
    if (!ok.isBool())
        return std::nullopt;
    FeaturedAppsResponse response;
    response.ok = ok.toBool();
    for (const QJsonValue &entry : root.value(QLatin1String("apps")).toArray()) {
        if (auto app = decodeApp(entry))
            response.apps << *app;
    }
    return response;
}

std::optional<QUrl> webURL(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    return url;
}

bool prefersChineseContent()
{
    const QStringList languages = QLocale::system().uiLanguages();
    return !languages.isEmpty() && languages.first().startsWith(QLatin1String("zh"));
}

QUrl featuredAppsEndpoint(const QUrl &platformBase)
{
    if (platformBase.isEmpty())
        return {};
    QString base = platformBase.toString();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return QUrl(base).resolved(QUrl(QStringLiteral("api/apps.php?exclude=quorvel")));
}
