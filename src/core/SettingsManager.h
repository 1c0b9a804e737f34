#pragma once
// The single owner of the live AppSettings: loads "app.settings.v1" when it is
// created (with a one-time migration of the prompt; those of the secrets are
// migrateSecrets(), for the owner to call), writes the whole document after
// every change, republishes the custom fields as text variables, and answers
// which hot key and overlay letter each action has in effect.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "core/AppSettings.h"
#include "core/Hotkey.h"

class SecretStore;
class UserDefaults;

class SettingsManager : public QObject {
    Q_OBJECT
public:
    // Over the app's secret store (appSecretStore()).
    explicit SettingsManager(UserDefaults &defaults, QObject *parent = nullptr);
    // Over a given secret store (tests).
    SettingsManager(UserDefaults &defaults, SecretStore &secrets, QObject *parent = nullptr);

    const AppSettings &settings() const { return m_settings; }
    // Replaces the whole value: changed() only when it differs, then
    // persist() and publishCustomFields() in every case.
    void setSettings(const AppSettings &settings);
    // The in-place change most callers use:
    //   manager.update([](AppSettings &s) { s.general.playSound = false; });
    // Emits changed(), then persists and republishes.
    void update(const std::function<void(AppSettings &)> &change);

    // Writes the whole document to "app.settings.v1".
    void persist();
    // Rebuilds customTextVariables() from settings().customFields.
    void publishCustomFields();

    // The user's override (a cleared one included), else the built-in key.
    Hotkey hotkey(HotkeyAction action) const;
    // A non-empty override; nothing for an empty one; else the built-in letter.
    std::optional<QString> selectionKey(HotkeyAction action) const;

    static Hotkey defaultHotkey(HotkeyAction action);
    static std::optional<QString> defaultSelectionKey(HotkeyAction action);
    // One letter (once upper-cased) other than R and H (the overlay's colour-copy keys).
    static bool isUsableSelectionLetter(const QString &letter);

    // Trims the key and stores it under "ai.apiKey.<provider>"; an empty key
    // deletes it. Returns whether the secret store took the write.
    bool setAPIKey(const QString &key, AIProvider provider);
    // The stored key as stored, or "".
    QString apiKey(AIProvider provider) const;
    static QString apiKeyAccount(AIProvider provider);

    // The one-time moves of API keys into the secret store: a key still in
    // the settings document goes to its provider's account, then the key of
    // the former single "ai.apiKey" account (unless that provider has one).
    // Not part of loading: it reads the secret store on every start, a
    // Secret Service call, so the app runs it where a start can spare that.
    void migrateSecrets();

    // The former built-in translation prompts that migration 1 clears.
    static const QStringList &legacyTranslationPrompts();

signals:
    // The settings changed (a new value, or an in-place change).
    void changed();

private:
    void load();
    void migrateLegacyPrompt();
    void migrateAPIKeyField();
    void migrateLegacyAccount();

    UserDefaults &m_defaults;
    SecretStore &m_secrets;
    AppSettings m_settings;
};
