#include "AppSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include "EnumTable.h"

namespace {
const EnumTable<RecordingFormat> &recFormats()
{
    static const EnumTable<RecordingFormat> t{{RecordingFormat::mp4, "mp4"}, {RecordingFormat::gif, "gif"}};
    return t;
}
const EnumTable<RecordingQuality> &recQualities()
{
    static const EnumTable<RecordingQuality> t{
        {RecordingQuality::original, "original"}, {RecordingQuality::high, "high"}, {RecordingQuality::light, "light"}};
    return t;
}

using Reader = json::ObjectReader;

// A section key that is absent or null takes its default.
bool present(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    return !v.isUndefined() && !v.isNull();
}

std::optional<JsonError> readGeneral(const QJsonValue &v, GeneralSettings &out)
{
    Reader r(v, QStringLiteral("general"));
    r.required(QStringLiteral("launchAtStartup"), out.launchAtStartup);
    r.required(QStringLiteral("keepRunningInBackground"), out.keepRunningInBackground);
    r.required(QStringLiteral("playSound"), out.playSound);
    r.required(QStringLiteral("autoCopyToClipboard"), out.autoCopyToClipboard);
    return r.error();
}

std::optional<JsonError> readScreenshot(const QJsonValue &v, ScreenshotSettings &out)
{
    Reader r(v, QStringLiteral("screenshot"));
    r.optionalEnum(QStringLiteral("defaultFormat"), out.defaultFormat, imageFormatFromRaw);
    r.optional(QStringLiteral("saveDirectory"), out.saveDirectory);
    r.optional(QStringLiteral("delayedCaptureSeconds"), out.delayedCaptureSeconds);
    return r.error();
}

std::optional<JsonError> readRecording(const QJsonValue &v, RecordingSettings &out)
{
    Reader r(v, QStringLiteral("recording"));
    r.optionalEnum(QStringLiteral("format"), out.format, recordingFormatFromRaw);
    r.optional(QStringLiteral("fps"), out.fps);
    r.optionalEnum(QStringLiteral("quality"), out.quality, recordingQualityFromRaw);
    r.optional(QStringLiteral("systemAudio"), out.systemAudio);
    r.optional(QStringLiteral("microphone"), out.microphone);
    r.optional(QStringLiteral("countdownSeconds"), out.countdownSeconds);
    r.optional(QStringLiteral("maxDurationMinutes"), out.maxDurationMinutes);
    r.optional(QStringLiteral("showCursor"), out.showCursor);
    r.optional(QStringLiteral("showClicks"), out.showClicks);
    r.optional(QStringLiteral("showKeystrokes"), out.showKeystrokes);
    return r.error();
}

std::optional<JsonError> readShortcuts(const QJsonValue &v, ShortcutSettings &out)
{
    Reader r(v, QStringLiteral("shortcuts"));
    if (!r.ok())
        return r.error();
    const QJsonObject o = r.object();
    if (present(o, QStringLiteral("overrides"))) {
        const QJsonValue ov = o.value(QStringLiteral("overrides"));
        if (!ov.isObject())
            return JsonError{r.pathOf(QStringLiteral("overrides")), QStringLiteral("expected an object")};
        const QJsonObject map = ov.toObject();
        for (auto it = map.begin(); it != map.end(); ++it) {
            auto hotkey = Hotkey::fromJson(it.value());
            if (!hotkey)
                return JsonError{r.pathOf(QStringLiteral("overrides.") + it.key() + QLatin1Char('.') + hotkey.error().path),
                                 hotkey.error().reason};
            out.overrides.insert(it.key(), hotkey.value());
        }
    }
    if (present(o, QStringLiteral("selectionOverrides"))) {
        const QJsonValue sv = o.value(QStringLiteral("selectionOverrides"));
        if (!sv.isObject())
            return JsonError{r.pathOf(QStringLiteral("selectionOverrides")), QStringLiteral("expected an object")};
        const QJsonObject map = sv.toObject();
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (!it.value().isString())
                return JsonError{r.pathOf(QStringLiteral("selectionOverrides.") + it.key()),
                                 QStringLiteral("expected a string")};
            out.selectionOverrides.insert(it.key(), it.value().toString());
        }
    }
    return std::nullopt;
}

std::optional<JsonError> readTemplate(const QJsonValue &v, TemplateSettings &out)
{
    Reader r(v, QStringLiteral("template"));
    r.optional(QStringLiteral("defaultTemplateID"), out.defaultTemplateID);
    r.optional(QStringLiteral("autoApply"), out.autoApply);
    r.optional(QStringLiteral("beautifySeeded"), out.beautifySeeded);
    return r.error();
}

std::optional<JsonError> readWatermark(const QJsonValue &v, WatermarkSettings &out)
{
    Reader r(v, QStringLiteral("watermark"));
    r.optional(QStringLiteral("defaultWatermarkID"), out.defaultWatermarkID);
    r.optional(QStringLiteral("autoApply"), out.autoApply);
    return r.error();
}

std::optional<JsonError> readScenario(const QJsonValue &v, AIScenarioConfig &out)
{
    Reader r(v, QStringLiteral("ai.translation"));
    r.optionalEnum(QStringLiteral("provider"), out.provider, aiProviderFromRaw);
    r.optional(QStringLiteral("model"), out.model);
    r.optional(QStringLiteral("prompt"), out.prompt);
    return r.error();
}

std::optional<JsonError> readAI(const QJsonValue &v, AISettings &out)
{
    Reader r(v, QStringLiteral("ai"));
    r.optionalEnum(QStringLiteral("provider"), out.provider, aiProviderFromRaw);
    r.optional(QStringLiteral("apiKey"), out.apiKey);
    r.optional(QStringLiteral("model"), out.model);
    r.optional(QStringLiteral("baseURL"), out.baseURL);
    r.optional(QStringLiteral("youdaoAppKey"), out.youdaoAppKey);
    r.optionalEnum(QStringLiteral("translationEngine"), out.translationEngine, translationEngineFromRaw);
    r.optional(QStringLiteral("targetLanguage"), out.targetLanguage);
    r.optionalEnum(QStringLiteral("autoTranslate"), out.autoTranslate, autoTranslateModeFromRaw);
    if (!r.ok())
        return r.error();
    if (r.has(QStringLiteral("translation")))
        return readScenario(r.object().value(QStringLiteral("translation")), out.translation);
    return std::nullopt;
}

std::optional<JsonError> readCustomFields(const QJsonValue &v, QList<CustomField> &out)
{
    if (!v.isArray())
        return JsonError{QStringLiteral("customFields"), QStringLiteral("expected an array")};
    const QJsonArray array = v.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        CustomField f;
        Reader r(array.at(i), QStringLiteral("customFields[%1]").arg(i));
        r.required(QStringLiteral("id"), f.id);
        r.required(QStringLiteral("name"), f.name);
        r.required(QStringLiteral("value"), f.value);
        if (!r.ok())
            return r.error();
        out.append(f);
    }
    return std::nullopt;
}

QJsonObject hotkeyMap(const QMap<QString, Hotkey> &map)
{
    QJsonObject o;
    for (auto it = map.begin(); it != map.end(); ++it)
        o.insert(it.key(), it.value().toJson());
    return o;
}

QJsonObject stringMap(const QMap<QString, QString> &map)
{
    QJsonObject o;
    for (auto it = map.begin(); it != map.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

} // namespace

QString rawValue(RecordingFormat value) { return recFormats().raw(value); }
QString rawValue(RecordingQuality value) { return recQualities().raw(value); }
std::optional<RecordingFormat> recordingFormatFromRaw(const QString &raw) { return recFormats().fromRaw(raw); }
std::optional<RecordingQuality> recordingQualityFromRaw(const QString &raw) { return recQualities().fromRaw(raw); }
const QList<RecordingFormat> &allRecordingFormats() { return recFormats().cases(); }
const QList<RecordingQuality> &allRecordingQualities() { return recQualities().cases(); }

QJsonObject AppSettings::toJsonObject() const
{
    QJsonObject templ{{QStringLiteral("autoApply"), template_.autoApply},
                      {QStringLiteral("beautifySeeded"), template_.beautifySeeded}};
    if (template_.defaultTemplateID)
        templ.insert(QStringLiteral("defaultTemplateID"), json::uuidString(*template_.defaultTemplateID));
    QJsonObject water{{QStringLiteral("autoApply"), watermark.autoApply}};
    if (watermark.defaultWatermarkID)
        water.insert(QStringLiteral("defaultWatermarkID"), json::uuidString(*watermark.defaultWatermarkID));

    QJsonArray fields;
    for (const CustomField &f : customFields)
        fields.append(QJsonObject{{QStringLiteral("id"), json::uuidString(f.id)},
                                  {QStringLiteral("name"), f.name},
                                  {QStringLiteral("value"), f.value}});

    return QJsonObject{
        {QStringLiteral("general"),
         QJsonObject{{QStringLiteral("launchAtStartup"), general.launchAtStartup},
                     {QStringLiteral("keepRunningInBackground"), general.keepRunningInBackground},
                     {QStringLiteral("playSound"), general.playSound},
                     {QStringLiteral("autoCopyToClipboard"), general.autoCopyToClipboard}}},
        {QStringLiteral("screenshot"),
         QJsonObject{{QStringLiteral("defaultFormat"), rawValue(screenshot.defaultFormat)},
                     {QStringLiteral("saveDirectory"), screenshot.saveDirectory},
                     {QStringLiteral("delayedCaptureSeconds"), screenshot.delayedCaptureSeconds}}},
        {QStringLiteral("recording"),
         QJsonObject{{QStringLiteral("format"), rawValue(recording.format)},
                     {QStringLiteral("fps"), recording.fps},
                     {QStringLiteral("quality"), rawValue(recording.quality)},
                     {QStringLiteral("systemAudio"), recording.systemAudio},
                     {QStringLiteral("microphone"), recording.microphone},
                     {QStringLiteral("countdownSeconds"), recording.countdownSeconds},
                     {QStringLiteral("maxDurationMinutes"), recording.maxDurationMinutes},
                     {QStringLiteral("showCursor"), recording.showCursor},
                     {QStringLiteral("showClicks"), recording.showClicks},
                     {QStringLiteral("showKeystrokes"), recording.showKeystrokes}}},
        {QStringLiteral("shortcuts"),
         QJsonObject{{QStringLiteral("overrides"), hotkeyMap(shortcuts.overrides)},
                     {QStringLiteral("selectionOverrides"), stringMap(shortcuts.selectionOverrides)}}},
        {QStringLiteral("template"), templ},
        {QStringLiteral("watermark"), water},
        {QStringLiteral("ai"),
         QJsonObject{{QStringLiteral("provider"), rawValue(ai.provider)},
                     {QStringLiteral("apiKey"), ai.apiKey},
                     {QStringLiteral("model"), ai.model},
                     {QStringLiteral("baseURL"), ai.baseURL},
                     {QStringLiteral("youdaoAppKey"), ai.youdaoAppKey},
                     {QStringLiteral("translationEngine"), rawValue(ai.translationEngine)},
                     {QStringLiteral("targetLanguage"), ai.targetLanguage},
                     {QStringLiteral("autoTranslate"), rawValue(ai.autoTranslate)},
                     {QStringLiteral("translation"),
                      QJsonObject{{QStringLiteral("provider"), rawValue(ai.translation.provider)},
                                  {QStringLiteral("model"), ai.translation.model},
                                  {QStringLiteral("prompt"), ai.translation.prompt}}}}},
        {QStringLiteral("customFields"), fields},
        {QStringLiteral("annotationStyle"), annotationStyle.toJson()},
    };
}

QByteArray AppSettings::toJson() const
{
    return QJsonDocument(toJsonObject()).toJson(QJsonDocument::Compact);
}

Expected<SettingsReadResult, JsonError> AppSettings::fromJson(const QByteArray &bytes)
{
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return unexpected(JsonError{QString(), QStringLiteral("not JSON: ") + parseError.errorString()});
    if (!doc.isObject())
        return unexpected(JsonError{QString(), QStringLiteral("expected an object")});
    return fromJson(QJsonValue(doc.object()));
}

Expected<SettingsReadResult, JsonError> AppSettings::fromJson(const QJsonValue &document)
{
    if (!document.isObject())
        return unexpected(JsonError{QString(), QStringLiteral("expected an object")});
    const QJsonObject o = document.toObject();
    SettingsReadResult result;
    AppSettings &s = result.settings;

    auto section = [&](const char *key, auto &&reader, auto &out) -> std::optional<JsonError> {
        const QString k = QString::fromLatin1(key);
        if (!present(o, k))
            return std::nullopt;
        return reader(o.value(k), out);
    };

    std::optional<JsonError> e;
    if ((e = section("general", readGeneral, s.general)) || (e = section("screenshot", readScreenshot, s.screenshot))
        || (e = section("recording", readRecording, s.recording)) || (e = section("shortcuts", readShortcuts, s.shortcuts))
        || (e = section("template", readTemplate, s.template_)) || (e = section("watermark", readWatermark, s.watermark))
        || (e = section("ai", readAI, s.ai)) || (e = section("customFields", readCustomFields, s.customFields)))
        return unexpected(*e);

    if (present(o, QStringLiteral("annotationStyle"))) {
        auto style = AnnotationStyle::fromJson(o.value(QStringLiteral("annotationStyle")));
        if (style) {
            s.annotationStyle = style.value();
        } else {
            JsonError se = style.error();
            se.path = QStringLiteral("annotationStyle") + (se.path.isEmpty() ? QString() : QLatin1Char('.') + se.path);
            result.styleError = se;
        }
    }
    return result;
}
