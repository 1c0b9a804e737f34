// The featured-apps document: what makes it fail, and every lenient field rule.
#include "settings/FeaturedApps.h"

#include <gtest/gtest.h>

namespace {

std::optional<FeaturedAppsResponse> decode(const char *json)
{
    return decodeFeaturedApps(QByteArray(json));
}

FeaturedApp onlyApp(const QString &fields)
{
    const QByteArray json = QStringLiteral(R"({"ok":true,"apps":[{"slug":"a","name_zh":"甲"%1}]})")
                                .arg(fields.isEmpty() ? QString() : QStringLiteral(",") + fields)
                                .toUtf8();
    const auto response = decodeFeaturedApps(json);
    EXPECT_TRUE(response && response->apps.size() == 1) << json.constData();
    return response && !response->apps.isEmpty() ? response->apps.first() : FeaturedApp{};
}

} // namespace

TEST(FeaturedAppsDecoder, DocumentLevelRules)
{
    struct Case {
        const char *json;
        bool decodes;
        bool ok;
        int apps;
    };
    const Case cases[] = {
        {R"({"ok":true,"apps":[]})", true, true, 0},
        {R"({"ok":false,"apps":[{"slug":"a","name_zh":"甲"}]})", true, false, 1},
        {R"({"apps":[]})", false, false, 0},
        {R"({"ok":"true","apps":[]})", false, false, 0},
        {R"({"ok":true,"apps":{"slug":"a"}})", true, true, 0},
        {R"({"ok":true})", true, true, 0},
        {R"([{"ok":true}])", false, false, 0},
        {"<html>busy</html>", false, false, 0},
        {"", false, false, 0},
    };
    for (const Case &c : cases) {
        const auto r = decode(c.json);
        ASSERT_EQ(r.has_value(), c.decodes) << c.json;
        if (r) {
            EXPECT_EQ(r->ok, c.ok) << c.json;
            EXPECT_EQ(r->apps.size(), c.apps) << c.json;
        }
    }
}

TEST(FeaturedAppsDecoder, InvalidEntriesAreDroppedInPlace)
{
    const auto r = decode(R"({"ok":true,"apps":[
        {"slug":"first","name_zh":"一"},
        {"slug":"no-name"},
        {"slug":"numeric-name","name_zh":7},
        {"name_zh":"无标识"},
        "not an object",
        {"slug":"last","name_zh":"末"}]})");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->apps.size(), 2);
    EXPECT_EQ(r->apps[0].slug, "first");
    EXPECT_EQ(r->apps[1].slug, "last");
}

TEST(FeaturedAppsDecoder, StarsDecodeAndDisplay)
{
    struct Case {
        const char *field;
        qint64 stored;
        int shown;
    };
    const Case cases[] = {
        {R"("stars":"4")", 4, 4},
        {R"("stars":3.9)", 3, 3},
        {R"("stars":9)", 9, 5},
        {R"("stars":-2)", -2, 0},
        {"", 5, 5},
        {R"("stars":1e300)", std::numeric_limits<qint64>::max(), 5},
        {R"("stars":-1e300)", std::numeric_limits<qint64>::min(), 0},
        {R"("stars":"+4")", 4, 4},
        {R"("stars":"-3")", -3, 0},
        {R"("stars":"4.0")", 5, 5},
        {R"("stars":" 4")", 5, 5},
        {R"("stars":"99999999999999999999")", 5, 5},
        {R"("stars":true)", 5, 5},
        {R"("stars":null)", 5, 5},
    };
    for (const Case &c : cases) {
        const FeaturedApp app = onlyApp(QString::fromUtf8(c.field));
        EXPECT_EQ(app.stars, c.stored) << c.field;
        EXPECT_EQ(app.displayedStars(), c.shown) << c.field;
    }
}

TEST(FeaturedAppsDecoder, EnglishFieldsFallBackToChinese)
{
    const FeaturedApp app = onlyApp(QStringLiteral(
        R"("name_en":"","intro_zh":"简介","homepage_zh":"https://example.com/zh","badge_zh":"新","badge_en":5)"));
    EXPECT_EQ(app.name(false), "甲");
    EXPECT_EQ(app.intro(false), "简介");
    EXPECT_EQ(app.homepage(false), "https://example.com/zh");
    EXPECT_EQ(app.badge(false), "新");

    const FeaturedApp both = onlyApp(QStringLiteral(R"("name_en":"Alpha","intro_zh":"简介","intro_en":"Intro")"));
    EXPECT_EQ(both.name(true), "甲");
    EXPECT_EQ(both.name(false), "Alpha");
    EXPECT_EQ(both.intro(false), "Intro");

    const FeaturedApp bare = onlyApp(QStringLiteral(R"("icon":3,"bundle_id":"com.example.a","download_url":null)"));
    EXPECT_EQ(bare.icon, "");
    EXPECT_EQ(bare.bundleId, "com.example.a");
    EXPECT_EQ(bare.downloadURLString, "");
    EXPECT_EQ(bare.introEn, "");
}

TEST(FeaturedAppsDecoder, OnlyWebAddressesAreFollowed)
{
    EXPECT_TRUE(webURL("https://example.com/a"));
    EXPECT_TRUE(webURL("HTTP://example.com/a"));
    for (const char *bad : {"ftp://example.com/a.zip", "javascript:alert(1)", "file:///etc/passwd", "example.com",
                            "", "quorvel://capture", "https://exa mple.com"})
        EXPECT_FALSE(webURL(QString::fromUtf8(bad))) << bad;

    const FeaturedApp ftp = onlyApp(
        QStringLiteral(R"("download_url":"ftp://example.com/a.zip","homepage_zh":"https://example.com/a")"));
    EXPECT_EQ(ftp.downloadTarget(true), QUrl("https://example.com/a"));
    const FeaturedApp js =
        onlyApp(QStringLiteral(R"j("download_url":"ftp://example.com/a.zip","homepage_zh":"javascript:alert(1)")j"));
    EXPECT_FALSE(js.downloadTarget(true));
    const FeaturedApp direct = onlyApp(QStringLiteral(R"("download_url":"https://example.com/get")"));
    EXPECT_EQ(direct.downloadTarget(false), QUrl("https://example.com/get"));
}

TEST(FeaturedAppsDecoder, EndpointUnderThePlatformAddress)
{
    EXPECT_EQ(featuredAppsEndpoint(QUrl("https://platform.example.com")),
              QUrl("https://platform.example.com/api/apps.php?exclude=quorvel"));
    EXPECT_EQ(featuredAppsEndpoint(QUrl("https://example.com/quorvel/")),
              QUrl("https://example.com/quorvel/api/apps.php?exclude=quorvel"));
    EXPECT_TRUE(featuredAppsEndpoint(QUrl()).isEmpty());
}
