#include "SettingsManager.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

#include "CustomTextVariables.h"
#include "HorizontalSpace.h"
#include "LegacyPrompts.h"
#include "Log.h"
#include "SecretStore.h"
#include "UserDefaults.h"

namespace {

const QString legacyAPIKeyAccount = QStringLiteral("ai.apiKey");

// JSON cannot hold NaN or infinity; finds the first such number.
QString nonFiniteNumberPath(const QJsonValue &v, const QString &path)
{
    if (v.isDouble() && !std::isfinite(v.toDouble()))
        return path.isEmpty() ? QStringLiteral("(document)") : path;
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            const QString p = nonFiniteNumberPath(it.value(), path.isEmpty() ? it.key() : path + QLatin1Char('.') + it.key());
            if (!p.isEmpty())
                return p;
        }
    } else if (v.isArray()) {
        const QJsonArray a = v.toArray();
        for (qsizetype i = 0; i < a.size(); ++i) {
            const QString p = nonFiniteNumberPath(a.at(i), path + QStringLiteral("[%1]").arg(i));
            if (!p.isEmpty())
                return p;
        }
    }
    return {};
}

AIProvider migrationProvider(AIProvider configured)
{
    return configured == AIProvider::none ? AIProvider::openAI : configured;
}

} // namespace

SettingsManager::SettingsManager(UserDefaults &defaults, QObject *parent)
    : SettingsManager(defaults, appSecretStore(), parent)
{
}

SettingsManager::SettingsManager(UserDefaults &defaults, SecretStore &secrets, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_secrets(secrets)
{
    load();
}

void SettingsManager::load()
{
    const QJsonValue stored = m_defaults.value(UserDefaults::settingsKey);
    if (!stored.isUndefined()) {
        Expected<SettingsReadResult, JsonError> read =
            stored.isString() ? AppSettings::fromJson(stored.toString().toUtf8()) : AppSettings::fromJson(stored);
        if (read) {
            m_settings = read.value().settings;
            if (const auto &styleError = read.value().styleError)
                qCWarning(lcSettings).noquote() << "Annotation style unreadable (" + styleError->description()
                                                       + "); the drawing style was reset";
        } else {
            // Falling back to the defaults would let the next persist replace
            // the user's hot keys, fields and AI set-up without a trace: keep
            // the unreadable document under a key of its own first.
            const QString aside = UserDefaults::settingsKey + QStringLiteral(".unreadable-")
                                  + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
            m_defaults.setValue(aside, stored);
            qCCritical(lcSettings).noquote() << "Settings unreadable (" + read.error().description()
                                                    + "); using the defaults, the stored document is kept as " + aside;
        }
    }
    publishCustomFields();
    migrateLegacyPrompt();
}

void SettingsManager::migrateSecrets()
{
    migrateAPIKeyField();
    migrateLegacyAccount();
}

void SettingsManager::migrateLegacyPrompt()
{
    if (!legacyTranslationPrompts().contains(m_settings.ai.translation.prompt))
        return;
    m_settings.ai.translation.prompt.clear();
    persist();
    publishCustomFields();
}

void SettingsManager::migrateAPIKeyField()
{
    const QString field = m_settings.ai.apiKey;
    if (field.isEmpty())
        return;
    if (field.trimmed().isEmpty()) {
        // Nothing to keep; storing it would delete the provider's real key.
        m_settings.ai.apiKey.clear();
        persist();
        publishCustomFields();
        return;
    }
    // The field is cleared only once the secret store holds the key.
    if (!setAPIKey(field, migrationProvider(m_settings.ai.provider)))
        return;
    m_settings.ai.apiKey.clear();
    persist();
    publishCustomFields();
    qCInfo(lcSettings) << "AI API key migrated to Keychain";
}

void SettingsManager::migrateLegacyAccount()
{
    const std::optional<QString> legacy = m_secrets.value(legacyAPIKeyAccount);
    if (!legacy || legacy->isEmpty())
        return;
    const AIProvider provider = migrationProvider(m_settings.ai.provider);
    if (!legacy->trimmed().isEmpty() && apiKey(provider).isEmpty()) {
        if (!setAPIKey(*legacy, provider))
            return; // keep the legacy account until its key is stored elsewhere
    }
    storeSecret(m_secrets, std::nullopt, legacyAPIKeyAccount);
}

void SettingsManager::setSettings(const AppSettings &settings)
{
    const bool differs = !(settings == m_settings);
    if (differs)
        m_settings = settings;
    persist();
    publishCustomFields();
    if (differs)
        emit changed();
}

void SettingsManager::update(const std::function<void(AppSettings &)> &change)
{
    change(m_settings);
    persist();
    publishCustomFields();
    emit changed();
}

void SettingsManager::persist()
{
    const QJsonObject document = m_settings.toJsonObject();
    const QString bad = nonFiniteNumberPath(document, QString());
    if (!bad.isEmpty()) {
        qCCritical(lcSettings).noquote() << "Settings persist failed: a number that JSON cannot hold at" << bad;
        return;
    }
    m_defaults.setValue(UserDefaults::settingsKey, document);
}

void SettingsManager::publishCustomFields()
{
    QMap<QString, QString> variables;
    for (const CustomField &field : m_settings.customFields) {
        const QString name = trimHorizontal(field.name);
        if (!variables.contains(name))
            variables.insert(name, field.value);
    }
    replaceCustomTextVariables(std::move(variables));
}

Hotkey SettingsManager::defaultHotkey(HotkeyAction action)
{
    switch (action) {
    case HotkeyAction::capture: return Hotkey{0, 0x1100};
    case HotkeyAction::captureWithAI: return Hotkey{2, 0x1300};
    case HotkeyAction::colorPicker: return Hotkey{7, 0x0300};
    // Super+Shift+R is the region recording of KDE Plasma's screenshot tool:
    // the ruler takes Ctrl as well, which neither GNOME nor Plasma binds.
    case HotkeyAction::ruler: return Hotkey{15, 0x1300};
    // Alt+D alone is every browser's address bar: with Super it is ours.
    case HotkeyAction::translateSelection: return Hotkey{2, 0x0900};
    default: return Hotkey::cleared();
    }
}

std::optional<QString> SettingsManager::defaultSelectionKey(HotkeyAction action)
{
    switch (action) {
    case HotkeyAction::captureWithTemplate: return QStringLiteral("B");
    case HotkeyAction::captureWithWatermark: return QStringLiteral("C");
    case HotkeyAction::captureWithAI: return QStringLiteral("D");
    case HotkeyAction::pinClipboard: return QStringLiteral("T");
    default: return std::nullopt;
    }
}

Hotkey SettingsManager::hotkey(HotkeyAction action) const
{
    const auto &overrides = m_settings.shortcuts.overrides;
    const auto it = overrides.constFind(rawValue(action));
    if (it != overrides.constEnd())
        return *it;
    return defaultHotkey(action);
}

std::optional<QString> SettingsManager::selectionKey(HotkeyAction action) const
{
    const auto &overrides = m_settings.shortcuts.selectionOverrides;
    const auto it = overrides.constFind(rawValue(action));
    if (it != overrides.constEnd()) {
        // An edited file may hold a key the overlay keeps for itself: none.
        if (it->isEmpty() || !isUsableSelectionLetter(*it))
            return std::nullopt;
        return *it;
    }
    return defaultSelectionKey(action);
}

bool SettingsManager::isUsableSelectionLetter(const QString &letter)
{
    // R and H copy the colour under the loupe; digits pick colours.
    const QString upper = letter.toUpper(); // "ß" becomes "SS": not one letter
    return upper.size() == 1 && upper.at(0).isLetter() && upper != QLatin1String("R") && upper != QLatin1String("H");
}

QString SettingsManager::apiKeyAccount(AIProvider provider)
{
    return QStringLiteral("ai.apiKey.") + rawValue(provider);
}

bool SettingsManager::setAPIKey(const QString &key, AIProvider provider)
{
    const QString trimmed = key.trimmed();
    return storeSecret(m_secrets, trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed),
                       apiKeyAccount(provider));
}

QString SettingsManager::apiKey(AIProvider provider) const
{
    return m_secrets.value(apiKeyAccount(provider)).value_or(QString());
}

const QStringList &SettingsManager::legacyTranslationPrompts()
{
    return legacy_prompts::all();
}
