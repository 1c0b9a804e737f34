#include <QJsonArray>
#include <QJsonDocument>
#include <functional>
#include <gtest/gtest.h>

#include "core/AppSettings.h"

namespace {

const char *styleJson =
    R"({"colorIndex":2,"thickness":5,"shapeVariant":"fill","cornerRadius":4,"arrowVariant":"curved","arrowHead":"line",)"
    R"("arrowHeadSize":12,"fontSize":18,"textMediumWeight":false,"textBackground":true,"shapeOpacity":0.5,)"
    R"("mosaicMode":"blur","brushSize":24,"badgeDiameter":30})";

QByteArray doc(const QString &body) { return body.toUtf8(); }

struct Case {
    const char *name;
    QByteArray json;
    // Nothing: the whole document fails. Otherwise a check of the result.
    std::function<void(const SettingsReadResult &)> check;
};

const QUuid someId = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));

} // namespace

TEST(AppSettingsReading, DocumentsToResults)
{
    const QString general = QStringLiteral(
        R"("general":{"launchAtStartup":true,"keepRunningInBackground":false,"playSound":false,"autoCopyToClipboard":true})");
    const QString style = QString::fromUtf8(styleJson);
    const Case cases[] = {
        {"empty object gives the defaults", "{}",
         [](const SettingsReadResult &r) {
             EXPECT_EQ(r.settings, AppSettings());
             EXPECT_FALSE(r.styleError);
         }},
        {"null sections take their defaults", R"({"general":null,"recording":null,"annotationStyle":null})",
         [](const SettingsReadResult &r) { EXPECT_EQ(r.settings, AppSettings()); }},
        {"complete general section is read", doc("{" + general + "}"),
         [](const SettingsReadResult &r) {
             EXPECT_TRUE(r.settings.general.launchAtStartup);
             EXPECT_FALSE(r.settings.general.keepRunningInBackground);
         }},
        {"general with three of four keys fails", R"({"general":{"launchAtStartup":true,"keepRunningInBackground":true,"playSound":true},"recording":{"fps":60}})",
         nullptr},
        {"general with a null fails", R"({"general":{"launchAtStartup":null,"keepRunningInBackground":true,"playSound":true,"autoCopyToClipboard":true}})",
         nullptr},
        {"recording with only fps", R"({"recording":{"fps":60}})",
         [](const SettingsReadResult &r) {
             RecordingSettings expected;
             expected.fps = 60;
             EXPECT_EQ(r.settings.recording, expected);
         }},
        {"recording format outside its list fails", R"({"recording":{"format":"webm"}})", nullptr},
        {"fps of the wrong type fails", R"({"recording":{"fps":"60"}})", nullptr},
        {"fractional fps fails", R"({"recording":{"fps":29.97}})", nullptr},
        {"image format jpeg", R"({"screenshot":{"defaultFormat":"jpeg"}})",
         [](const SettingsReadResult &r) { EXPECT_EQ(r.settings.screenshot.defaultFormat, ImageFormat::jpeg); }},
        {"image format jpg fails", R"({"screenshot":{"defaultFormat":"jpg"}})", nullptr},
        {"targetLanguage null takes zh-Hans", R"({"ai":{"targetLanguage":null,"model":"m"}})",
         [](const SettingsReadResult &r) {
             EXPECT_EQ(r.settings.ai.targetLanguage, QStringLiteral("zh-Hans"));
             EXPECT_EQ(r.settings.ai.model, QStringLiteral("m"));
             EXPECT_EQ(r.settings.ai.translation, AIScenarioConfig());
         }},
        {"absent autoTranslate is off: nothing is sent out unasked", R"({"ai":{"translationEngine":"youdao"}})",
         [](const SettingsReadResult &r) { EXPECT_EQ(r.settings.ai.autoTranslate, AutoTranslateMode::off); }},
        {"a stored autoTranslate keeps working as stored", R"({"ai":{"autoTranslate":"machine"}})",
         [](const SettingsReadResult &r) { EXPECT_EQ(r.settings.ai.autoTranslate, AutoTranslateMode::machine); }},
        {"translation provider outside its list fails", R"({"ai":{"translation":{"provider":"gemini"}}})", nullptr},
        {"translation read field by field", R"({"ai":{"translation":{"provider":"claude","prompt":"p"}}})",
         [](const SettingsReadResult &r) {
             EXPECT_EQ(r.settings.ai.translation.provider, AIProvider::claude);
             EXPECT_EQ(r.settings.ai.translation.prompt, QStringLiteral("p"));
             EXPECT_TRUE(r.settings.ai.translation.model.isEmpty());
         }},
        {"no template id reads as absent", R"({"template":{"autoApply":false}})",
         [](const SettingsReadResult &r) {
             EXPECT_FALSE(r.settings.template_.defaultTemplateID);
             EXPECT_FALSE(r.settings.template_.autoApply);
         }},
        {"lower-case UUID accepted", R"({"template":{"defaultTemplateID":"6f9619ff-8b86-d011-b42d-00c04fc964ff"}})",
         [](const SettingsReadResult &r) { EXPECT_EQ(r.settings.template_.defaultTemplateID, someId); }},
        {"malformed template id fails", R"({"template":{"defaultTemplateID":"not-a-uuid"}})", nullptr},
        {"braced watermark id fails", R"({"watermark":{"defaultWatermarkID":"{6F9619FF-8B86-D011-B42D-00C04FC964FF}"}})", nullptr},
        {"empty selection override kept", R"({"shortcuts":{"selectionOverrides":{"captureWithTemplate":""}}})",
         [](const SettingsReadResult &r) {
             EXPECT_EQ(r.settings.shortcuts.selectionOverrides.value(QStringLiteral("captureWithTemplate"), QStringLiteral("x")),
                       QString());
         }},
        {"overrides are not checked against the action list", R"({"shortcuts":{"overrides":{"someday":{"keyCode":1,"carbonModifiers":0}}}})",
         [](const SettingsReadResult &r) { EXPECT_EQ(r.settings.shortcuts.overrides.value(QStringLiteral("someday")), (Hotkey{1, 0})); }},
        {"hot key without modifiers fails", R"({"shortcuts":{"overrides":{"capture":{"keyCode":0}}}})", nullptr},
        {"custom fields read in order",
         R"({"customFields":[{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"a","value":"1"},{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FE","name":"b","value":"2"}]})",
         [](const SettingsReadResult &r) {
             ASSERT_EQ(r.settings.customFields.size(), 2);
             EXPECT_EQ(r.settings.customFields[0].id, someId);
             EXPECT_EQ(r.settings.customFields[1].name, QStringLiteral("b"));
         }},
        {"custom field without value fails", R"({"customFields":[{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"a"}]})", nullptr},
        {"custom fields not an array fails", R"({"customFields":{}})", nullptr},
        {"complete style is read", doc("{\"annotationStyle\":" + style + "}"),
         [](const SettingsReadResult &r) {
             EXPECT_EQ(r.settings.annotationStyle.shapeVariant, ShapeVariant::fill);
             EXPECT_EQ(r.settings.annotationStyle.badgeDiameter, 30.0);
             EXPECT_FALSE(r.styleError);
         }},
        {"style with a bad mosaic mode resets only the style",
         doc("{" + general + R"(,"recording":{"fps":24},"annotationStyle":)" + QString(style).replace(QStringLiteral("\"blur\""), QStringLiteral("\"smear\"")) + "}"),
         [](const SettingsReadResult &r) {
             EXPECT_EQ(r.settings.annotationStyle, AnnotationStyle());
             EXPECT_TRUE(r.settings.general.launchAtStartup);
             EXPECT_EQ(r.settings.recording.fps, 24);
             ASSERT_TRUE(r.styleError);
             EXPECT_EQ(r.styleError->path, QStringLiteral("annotationStyle.mosaicMode"));
         }},
        {"style with thirteen keys resets only the style",
         doc("{\"recording\":{\"fps\":24},\"annotationStyle\":" + QString(style).replace(QStringLiteral(",\"badgeDiameter\":30"), QString()) + "}"),
         [](const SettingsReadResult &r) {
             EXPECT_EQ(r.settings.annotationStyle, AnnotationStyle());
             EXPECT_EQ(r.settings.recording.fps, 24);
             EXPECT_TRUE(r.styleError);
         }},
        {"unknown keys are ignored", R"({"screenshot":{"extra":1,"delayedCaptureSeconds":5},"later":{}})",
         [](const SettingsReadResult &r) { EXPECT_EQ(r.settings.screenshot.delayedCaptureSeconds, 5); }},
        {"not JSON fails", "{\"general\":", nullptr},
        {"an array fails", "[]", nullptr},
        {"a section of the wrong type fails", R"({"screenshot":[]})", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = AppSettings::fromJson(c.json);
        if (!c.check) {
            EXPECT_FALSE(r.hasValue());
            continue;
        }
        ASSERT_TRUE(r.hasValue()) << r.error().description().toStdString();
        c.check(r.value());
    }
}

TEST(AppSettingsWriting, EveryKeyExceptAbsentIdentifiers)
{
    const QJsonObject o = QJsonDocument::fromJson(AppSettings().toJson()).object();
    EXPECT_EQ(o.keys(), (QStringList{"ai", "annotationStyle", "customFields", "general", "recording", "screenshot",
                                     "shortcuts", "template", "watermark"}));
    EXPECT_TRUE(o.value("ai").toObject().contains("apiKey"));
    EXPECT_EQ(o.value("ai").toObject().value("apiKey").toString(), QString());
    EXPECT_FALSE(o.value("template").toObject().contains("defaultTemplateID"));
    EXPECT_FALSE(o.value("watermark").toObject().contains("defaultWatermarkID"));
    EXPECT_EQ(o.value("recording").toObject().size(), 10);
    EXPECT_EQ(o.value("annotationStyle").toObject().size(), 14);
    EXPECT_FALSE(AppSettings().toJson().contains('\n')); // compact
}

TEST(AppSettingsWriting, RoundTripOfAFullValue)
{
    AppSettings s;
    s.general.playSound = false;
    s.screenshot.defaultFormat = ImageFormat::tiff;
    s.recording.format = RecordingFormat::gif;
    s.shortcuts.overrides.insert(QStringLiteral("capture"), Hotkey::cleared());
    s.shortcuts.selectionOverrides.insert(QStringLiteral("pinClipboard"), QString());
    s.template_.defaultTemplateID = someId;
    s.watermark.defaultWatermarkID = QUuid::createUuid();
    s.ai.provider = AIProvider::custom;
    s.ai.translation.prompt = QStringLiteral("译成{{目标语言}}\n");
    s.customFields.append({QUuid::createUuid(), QStringLiteral("名字 "), QStringLiteral("值")});
    s.annotationStyle.mosaicMode = MosaicMode::blur;

    const QByteArray bytes = s.toJson();
    EXPECT_TRUE(bytes.contains("6F9619FF-8B86-D011-B42D-00C04FC964FF")); // upper-case identifiers
    const auto back = AppSettings::fromJson(bytes);
    ASSERT_TRUE(back.hasValue());
    EXPECT_EQ(back.value().settings, s);
}
