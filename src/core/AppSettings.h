#pragma once
// The whole user configuration: nine sections stored as one JSON document
// under the user-defaults key "app.settings.v1". JSON keys equal the member
// names (the `template` section is the member `template_`, the word being
// reserved in C++).
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>
#include <optional>

#include "core/AITypes.h"
#include "core/AnnotationStyle.h"
#include "core/CaptureTypes.h"
#include "core/Expected.h"
#include "core/Hotkey.h"
#include "core/JsonCoding.h"
#include "core/JsonError.h"

enum class RecordingFormat { mp4, gif };
enum class RecordingQuality { original, high, light };

QString rawValue(RecordingFormat value);
QString rawValue(RecordingQuality value);
std::optional<RecordingFormat> recordingFormatFromRaw(const QString &raw);
std::optional<RecordingQuality> recordingQualityFromRaw(const QString &raw);
const QList<RecordingFormat> &allRecordingFormats();
const QList<RecordingQuality> &allRecordingQualities();

struct GeneralSettings {
    bool launchAtStartup = false;
    bool keepRunningInBackground = true;
    bool playSound = true;
    bool autoCopyToClipboard = true;
    bool operator==(const GeneralSettings &) const = default;
};

struct ScreenshotSettings {
    ImageFormat defaultFormat = ImageFormat::png;
    // Stored as chosen; a leading "~" is expanded where the path is used.
    QString saveDirectory = QStringLiteral("~/Pictures/Quorvel");
    int delayedCaptureSeconds = 3;
    bool operator==(const ScreenshotSettings &) const = default;
};

struct RecordingSettings {
    RecordingFormat format = RecordingFormat::mp4;
    int fps = 30;
    RecordingQuality quality = RecordingQuality::high;
    bool systemAudio = false;
    bool microphone = false;
    int countdownSeconds = 3;
    int maxDurationMinutes = 0; // 0: no limit
    bool showCursor = true;
    bool showClicks = true;
    bool showKeystrokes = false;
    bool operator==(const RecordingSettings &) const = default;
};

struct ShortcutSettings {
    // HotkeyAction raw value → the user's global shortcut (a cleared Hotkey
    // records that the user removed the key).
    QMap<QString, Hotkey> overrides;
    // HotkeyAction raw value → one-letter overlay key; "" means explicitly none.
    QMap<QString, QString> selectionOverrides;
    bool operator==(const ShortcutSettings &) const = default;
};

struct TemplateSettings {
    std::optional<QUuid> defaultTemplateID;
    bool autoApply = true;
    bool beautifySeeded = false;
    bool operator==(const TemplateSettings &) const = default;
};

struct WatermarkSettings {
    std::optional<QUuid> defaultWatermarkID;
    bool autoApply = true;
    bool operator==(const WatermarkSettings &) const = default;
};

struct AIScenarioConfig {
    AIProvider provider = AIProvider::none;
    QString model;
    // Empty or blank: the built-in translation prompt.
    QString prompt;
    bool operator==(const AIScenarioConfig &) const = default;
};

struct AISettings {
    AIProvider provider = AIProvider::none;
    // Former place of the API key; emptied by the settings manager at load.
    QString apiKey;
    QString model;
    QString baseURL;
    QString youdaoAppKey;
    TranslationEngine translationEngine = TranslationEngine::youdao;
    QString targetLanguage = QStringLiteral("zh-Hans");
    // Off until the user turns it on: a translation engine sends the text off
    // this machine, so recognition alone must never start one. A value stored
    // in the settings file is kept as stored.
    AutoTranslateMode autoTranslate = AutoTranslateMode::off;
    AIScenarioConfig translation;
    bool operator==(const AISettings &) const = default;
};

struct CustomField {
    QUuid id;
    QString name;
    QString value;
    bool operator==(const CustomField &) const = default;
};

struct SettingsReadResult;

struct AppSettings {
    GeneralSettings general;
    ScreenshotSettings screenshot;
    RecordingSettings recording;
    ShortcutSettings shortcuts;
    TemplateSettings template_; // JSON key "template"
    WatermarkSettings watermark;
    AISettings ai;
    QList<CustomField> customFields;
    AnnotationStyle annotationStyle;

    bool operator==(const AppSettings &) const = default;

    QJsonObject toJsonObject() const;
    // Compact UTF-8 JSON, every key written except absent template/watermark IDs.
    QByteArray toJson() const;

    // Either a complete value or a failure of the whole document. A bad
    // "annotationStyle" resets only the style (reported in styleError).
    static Expected<SettingsReadResult, JsonError> fromJson(const QJsonValue &document);
    static Expected<SettingsReadResult, JsonError> fromJson(const QByteArray &bytes);
};

// The outcome of reading a stored settings document.
struct SettingsReadResult {
    AppSettings settings;
    // Set when the annotation style was unreadable and only it took its
    // default; the rest of the document was read.
    std::optional<JsonError> styleError;
};
