// Templates and watermarks: stored form, first start of the managers, renderers.
#include "core/SecretStore.h"
#include "core/SettingsManager.h"
#include "core/UserDefaults.h"
#include "decor/DecorRenderers.h"
#include "decor/TemplateManager.h"
#include "decor/WatermarkManager.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {
struct Profile
{
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    InMemorySecretStore secrets;
    SettingsManager settings{defaults, secrets};
    QString file(const char *name) const { return dir.filePath(QLatin1String(name)); }
};
} // namespace

TEST(TemplateModel, JsonRoundTripAndReadingRules)
{
    for (const TemplateModel &preset : TemplateModel::classicPresets() + TemplateModel::beautifyPresets()) {
        auto back = TemplateModel::fromJson(preset.toJson());
        ASSERT_TRUE(back) << preset.name.toStdString();
        EXPECT_EQ(back.value(), preset);
    }
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    auto minimal = TemplateModel::fromJson(QJsonObject{{"id", id}, {"name", "x"}});
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->background, TemplateBackground::solid(QStringLiteral("#F5F5F7")));
    EXPECT_EQ(minimal->padding, 26);
    EXPECT_TRUE(minimal->showsChrome);
    EXPECT_FALSE(minimal->border || minimal->shadow || minimal->title);

    const QJsonObject bad[] = {
        {{"name", "x"}},
        {{"id", id}, {"name", "x"}, {"background", QJsonObject{}}},
        {{"id", id}, {"name", "x"}, {"background", QJsonObject{{"solid", QJsonObject{{"hex", "#000000"}}},
                                                               {"gradient", QJsonObject{}}}}},
        {{"id", id}, {"name", "x"}, {"textStyle", "Auto"}},
        {{"id", id}, {"name", "x"}, {"border", QJsonObject{{"width", 1}}}},
        {{"id", id}, {"name", "x"}, {"padding", "26"}},
    };
    for (const QJsonObject &o : bad)
        EXPECT_FALSE(TemplateModel::fromJson(o)) << QJsonDocument(o).toJson().toStdString();
}

TEST(WatermarkModel, EveryKeyIsRequired)
{
    const WatermarkModel preset = WatermarkModel::presets().at(2);
    auto back = WatermarkModel::fromJson(preset.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value(), preset);
    QJsonObject missing = preset.toJson();
    missing.remove(QStringLiteral("icon"));
    EXPECT_FALSE(WatermarkModel::fromJson(missing));
    QJsonObject badKind = preset.toJson();
    badKind.insert(QStringLiteral("kind"), QStringLiteral("Plain"));
    EXPECT_FALSE(WatermarkModel::fromJson(badKind));
}

TEST(DecorManagers, FirstStartSeedsPresetsAndDefaults)
{
    Profile p;
    TemplateManager templates(p.settings, p.file("templates.json"));
    ASSERT_EQ(templates.templates().size(), 8);
    EXPECT_EQ(templates.defaultTemplate()->name, QStringLiteral("技术分享"));
    EXPECT_TRUE(p.settings.settings().template_.beautifySeeded);
    EXPECT_TRUE(QFile::exists(p.file("templates.json")));

    WatermarkManager watermarks(p.settings, p.file("watermarks.json"));
    ASSERT_EQ(watermarks.watermarks().size(), 4);
    EXPECT_EQ(watermarks.defaultWatermark()->name, QStringLiteral("原创作品"));

    // A second start reads the same lists back.
    TemplateManager again(p.settings, p.file("templates.json"));
    EXPECT_EQ(again.templates(), templates.templates());
}

TEST(DecorManagers, StoredWhiteBuiltInWatermarkTurnsBlack)
{
    Profile p;
    WatermarkModel white = WatermarkModel::presets().at(0);
    white.colorHex = QStringLiteral("#FFFFFF");
    WatermarkModel custom = white;
    custom.text = QStringLiteral("mine");
    QFile f(p.file("watermarks.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(QJsonArray{white.toJson(), custom.toJson()}).toJson());
    f.close();
    WatermarkManager watermarks(p.settings, p.file("watermarks.json"));
    ASSERT_EQ(watermarks.watermarks().size(), 2);
    EXPECT_EQ(watermarks.watermarks()[0].colorHex, QStringLiteral("#000000"));
    EXPECT_EQ(watermarks.watermarks()[1].colorHex, QStringLiteral("#FFFFFF"));
}

TEST(DecorRenderers, TemplateFramesByPaddingTimesScaleAndWatermarkKeepsSize)
{
    QImage capture(1000, 600, QImage::Format_ARGB32_Premultiplied);
    capture.fill(Qt::white);
    auto framed = renderTemplateImage(capture, TemplateModel::beautifyPresets().first(), 2);
    ASSERT_TRUE(framed);
    EXPECT_EQ(framed->size(), QSize(1192, 792));
    EXPECT_EQ(framed->pixelColor(596, 396), QColor(Qt::white)); // the capture sits in the middle
    EXPECT_NE(framed->pixelColor(2, 2), QColor(Qt::white));     // the gradient around it

    WatermarkModel mark = WatermarkModel::presets().first();
    mark.opacity = 1;
    auto marked = renderWatermarkImage(capture, mark, 2);
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->size(), capture.size());
    EXPECT_NE(*marked, capture.convertToFormat(marked->format())); // text drawn somewhere

    EXPECT_FALSE(renderTemplateImage(QImage(), TemplateModel::classicPresets().first(), 1));
}
