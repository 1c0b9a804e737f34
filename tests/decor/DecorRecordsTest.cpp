// Template and watermark records: what "templates.json" and "watermarks.json"
// accept, what they write, the presets, and the light-background test.
#include "DecorTestSupport.h"
#include "core/JSONFileStore.h"
#include "decor/TemplateBackgroundPaint.h"
#include "decor/TemplateModel.h"
#include "decor/WatermarkModel.h"

#include <gtest/gtest.h>

#include <QJsonObject>

using namespace decortest;

namespace {
const QString kId = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
QJsonObject base() { return {{"id", kId}, {"name", "x"}}; }
QJsonObject with(QJsonObject o, const char *key, const QJsonValue &v)
{
    o.insert(QLatin1String(key), v);
    return o;
}
} // namespace

TEST(TemplateRecord, ReadingTable)
{
    const QJsonObject solid{{"solid", QJsonObject{{"hex", "#000000"}}}};
    const QJsonObject gradient{{"gradient", QJsonObject{{"fromHex", "#111111"}, {"toHex", "#222222"}}}};
    const struct
    {
        const char *what;
        QJsonObject object;
        bool reads;
    } cases[] = {
        {"id and name only", base(), true},
        {"no id", QJsonObject{{"name", "x"}}, false},
        {"no name", QJsonObject{{"id", kId}}, false},
        {"numeric name", with(base(), "name", 3), false},
        {"background without a key", with(base(), "background", QJsonObject{}), false},
        {"background with both keys", with(base(), "background", QJsonObject{{"solid", solid["solid"]}, {"gradient", gradient["gradient"]}}), false},
        {"background with an extra unknown key", with(base(), "background", with(solid, "other", 1)), true},
        {"gradient missing toHex", with(base(), "background", QJsonObject{{"gradient", QJsonObject{{"fromHex", "#111111"}}}}), false},
        {"short hex decodes", with(base(), "background", QJsonObject{{"solid", QJsonObject{{"hex", "#FFF"}}}}), true},
        {"textStyle Auto", with(base(), "textStyle", "Auto"), false},
        {"textStyle dark", with(base(), "textStyle", "dark"), true},
        {"border missing a key", with(base(), "border", QJsonObject{{"width", 1}, {"cornerRadius", 2}}), false},
        {"shadow complete", with(base(), "shadow", QJsonObject{{"radius", 1}, {"opacity", 0.5}, {"offsetY", 2}}), true},
        {"padding as string", with(base(), "padding", "26"), false},
        {"null title", with(base(), "title", QJsonValue::Null), true},
        {"enabledFields with a number", with(base(), "enabledFields", QJsonArray{"日期", 1}), false},
        {"showsChrome as number", with(base(), "showsChrome", 1), false},
        {"extra key", with(base(), "later", "kept out"), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bool(TemplateModel::fromJson(c.object)), c.reads) << c.what;

    const auto minimal = TemplateModel::fromJson(base());
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->background, TemplateBackground::solid(QStringLiteral("#F5F5F7")));
    EXPECT_EQ(minimal->padding, 26);
    EXPECT_EQ(minimal->textStyle, TemplateTextStyle::automatic);
    EXPECT_EQ(minimal->enabledFields, (QStringList{"日期", "用户名", "设备名称"}));
    EXPECT_TRUE(minimal->showsChrome);
    EXPECT_FALSE(minimal->title || minimal->subtitle || minimal->logoPath || minimal->border || minimal->shadow);

    // Absent optionals and unknown keys are not written back.
    const QJsonObject written = TemplateModel::fromJson(with(base(), "later", 1))->toJson();
    EXPECT_EQ(written.keys(), (QStringList{"background", "enabledFields", "id", "name", "padding", "showsChrome", "textStyle"}));
    EXPECT_EQ(TemplateModel::fromJson(written).value(), minimal.value());
    EXPECT_EQ(written["background"].toObject().keys(), QStringList{"solid"});
}

TEST(TemplateRecord, PresetsRoundTripWithFreshIds)
{
    const QList<TemplateModel> all = TemplateModel::classicPresets() + TemplateModel::beautifyPresets();
    ASSERT_EQ(all.size(), 8);
    QSet<QUuid> ids;
    for (const TemplateModel &t : all) {
        ids.insert(t.id);
        EXPECT_EQ(TemplateModel::fromJson(t.toJson()).value(), t) << t.name.toStdString();
    }
    EXPECT_EQ(ids.size(), 8);
    EXPECT_EQ(TemplateModel::classicPresets().at(1).name, QStringLiteral("深色简约"));
    EXPECT_FALSE(TemplateModel::classicPresets().at(1).title);
    EXPECT_EQ(TemplateModel::beautifyPresets().first().name, QStringLiteral("靛紫渐变"));
    EXPECT_EQ(TemplateModel::beautifyPresets().first().padding, 48);
}

TEST(WatermarkRecord, ReadingTable)
{
    const WatermarkModel preset = WatermarkModel::presets().at(2);
    const QJsonObject good = preset.toJson();
    auto without = [&](const char *key) {
        QJsonObject o = good;
        o.remove(QLatin1String(key));
        return o;
    };
    const struct
    {
        const char *what;
        QJsonObject object;
        bool reads;
    } cases[] = {
        {"complete", good, true},
        {"missing icon", without("icon"), false},
        {"missing kind", without("kind"), false},
        {"bad kind", with(good, "kind", "Plain"), false},
        {"bad position", with(good, "position", "Tiled"), false},
        {"empty position", with(good, "position", ""), false},
        {"opacity as string", with(good, "opacity", "0.3"), false},
        {"fontSize as bool", with(good, "fontSize", true), false},
        {"extra key", with(good, "extra", 1), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bool(WatermarkModel::fromJson(c.object)), c.reads) << c.what;
    EXPECT_EQ(WatermarkModel::fromJson(with(good, "extra", 1))->toJson(), good);
    EXPECT_EQ(WatermarkModel::fromJson(good).value(), preset);

    // One bad object spoils the whole document.
    Profile p;
    QJsonArray doc{WatermarkModel::presets().at(0).toJson(), without("icon")};
    p.write("w.json", QJsonDocument(doc).toJson());
    EXPECT_FALSE(JSONFileStore<QList<WatermarkModel>>(p.file("w.json")).load());
}

TEST(WatermarkRecord, PresetsPositionsAndColours)
{
    const QList<WatermarkModel> &presets = WatermarkModel::presets();
    ASSERT_EQ(presets.size(), 4);
    EXPECT_EQ(&presets, &WatermarkModel::presets());
    const QStringList names{"默认水印", "原创作品", "公司资料", "动态水印"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(presets[i].name, names[i]);
        EXPECT_EQ(presets[i].position, WatermarkPosition::tiled);
        EXPECT_EQ(presets[i].colorHex, QStringLiteral("#000000"));
        EXPECT_EQ(presets[i].fontSize, 14);
    }
    const QStringList titles{"左上", "右上", "左下", "右下", "居中", "平铺"};
    const QStringList raws{"topLeft", "topRight", "bottomLeft", "bottomRight", "center", "tiled"};
    for (int i = 0; i < 6; ++i) {
        const auto position = watermarkPositionFromRaw(raws[i]);
        ASSERT_TRUE(position);
        EXPECT_EQ(title(*position), titles[i]);
    }
    EXPECT_EQ(watermarkColorPresets(),
              (QStringList{"#000000", "#FFFFFF", "#8E8E93", "#FF3B30", "#FF9F0A", "#0A84FF", "#30D158"}));
}

TEST(TemplateBackground, LightTestTable)
{
    using B = TemplateBackground;
    const struct
    {
        B background;
        bool light;
    } cases[] = {
        {B::solid("#F5F5F7"), true},
        {B::gradient("#1B1D2C", "#2B2741"), false},
        {B::gradient("#F3F5FE", "#CFD3E5"), true},
        {B::gradient("#FFFFFF", "#000000"), false},   // averages exactly 0.5
        {B::gradient("#FFFFFF", "nope"), true},       // judged by the readable colour alone
        {B::gradient("nope", "#FFF"), false},         // nothing readable: not light
        {B::solid("##FFFFFF##"), true},               // several "#" at both ends are dropped
        {B::solid("0xFFFF"), true},                   // "0x" is a prefix: 0x00FFFF, cyan, luma 0.70
        {B::solid("0x0000"), false},
        {B::solid("FFFFFF"), true},
        {B::solid("FFFFzz"), true},                   // reading stops at "z": 0x00FFFF again
        {B::solid("#zzzzzz"), false},
        {B::solid(""), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isLight(c.background), c.light) << c.background.hex.toStdString() << c.background.fromHex.toStdString();
}

TEST(TemplateBackground, BrushUsesPaletteFallbacksOfTheAppearance)
{
    const QRectF r(0, 0, 100, 50);
    EXPECT_EQ(templateBackgroundBrush(TemplateBackground::solid("##FFFFFF##"), r, Appearance::dark).color(),
              QColor(0x23, 0x25, 0x32));
    EXPECT_EQ(templateBackgroundBrush(TemplateBackground::solid(" #6366F1\t"), r, Appearance::light).color(),
              QColor(0x63, 0x66, 0xF1));
    const QBrush g = templateBackgroundBrush(TemplateBackground::gradient("bad", "bad"), r, Appearance::light);
    ASSERT_TRUE(g.gradient());
    const auto *linear = static_cast<const QLinearGradient *>(g.gradient());
    EXPECT_EQ(linear->start(), r.topLeft());
    EXPECT_EQ(linear->finalStop(), r.bottomRight());
    EXPECT_EQ(linear->stops().first().second, QColor(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(linear->stops().last().second, QColor(0xF5, 0xF5, 0xFA));
}
