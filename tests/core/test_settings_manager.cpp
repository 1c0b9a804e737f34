#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "FakeSecretStores.h"
#include "LogCapture.h"
#include "core/CustomTextVariables.h"
#include "core/SettingsManager.h"
#include "core/UserDefaults.h"

namespace {

class SettingsManagerTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.path() + QStringLiteral("/defaults.json"); }
    UserDefaults defaults{path()};
    ControllableSecretStore secrets;

    void store(const AppSettings &s) { defaults.setValue(UserDefaults::settingsKey, s.toJsonObject()); }
    AppSettings storedSettings()
    {
        UserDefaults fresh(path());
        const auto r = AppSettings::fromJson(fresh.value(UserDefaults::settingsKey));
        EXPECT_TRUE(r.hasValue());
        return r ? r.value().settings : AppSettings();
    }
    QByteArray fileBytes() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(SettingsManagerTest, NothingStoredGivesDefaultsAndWritesNothing)
{
    SettingsManager m(defaults, secrets);
    EXPECT_EQ(m.settings(), AppSettings());
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(SettingsManagerTest, UnreadableDocumentIsKeptAsideAndLogged)
{
    // Valid JSON, but one bad enumeration string fails the whole document.
    QJsonObject bad = AppSettings().toJsonObject();
    QJsonObject rec = bad.value("recording").toObject();
    rec.insert("format", "webm");
    bad.insert("recording", rec);
    QJsonObject shortcuts;
    shortcuts.insert("overrides", QJsonObject{{"capture", QJsonObject{{"keyCode", 1}, {"carbonModifiers", 256}}}});
    bad.insert("shortcuts", shortcuts);
    defaults.setValue(UserDefaults::settingsKey, bad);

    LogCapture log;
    SettingsManager m(defaults, secrets);
    EXPECT_EQ(m.settings(), AppSettings());
    EXPECT_TRUE(log.any(QStringLiteral("recording.format")));
    m.persist(); // start-up persists at once; the user's keys must survive elsewhere

    UserDefaults fresh(path());
    QString asideKey;
    for (const QString &k : QJsonDocument::fromJson(fileBytes()).object().keys())
        if (k.startsWith(QStringLiteral("app.settings.v1.unreadable-")))
            asideKey = k;
    ASSERT_FALSE(asideKey.isEmpty()) << fileBytes().toStdString();
    EXPECT_EQ(fresh.value(asideKey).toObject(), bad);
    EXPECT_TRUE(log.any(asideKey));
    EXPECT_EQ(storedSettings(), AppSettings());
}

TEST_F(SettingsManagerTest, NonJsonTextIsKeptAsideToo)
{
    defaults.setValue(UserDefaults::settingsKey, QStringLiteral("{not json"));
    SettingsManager m(defaults, secrets);
    EXPECT_EQ(m.settings(), AppSettings());
    bool found = false;
    for (const QString &k : QJsonDocument::fromJson(fileBytes()).object().keys())
        found |= k.startsWith(QStringLiteral("app.settings.v1.unreadable-"));
    EXPECT_TRUE(found);
}

TEST_F(SettingsManagerTest, LegacyPromptIsClearedAndRewritten)
{
    AppSettings s;
    s.ai.translation.prompt = SettingsManager::legacyTranslationPrompts().at(1);
    store(s);
    SettingsManager m(defaults, secrets);
    EXPECT_TRUE(m.settings().ai.translation.prompt.isEmpty());
    EXPECT_TRUE(storedSettings().ai.translation.prompt.isEmpty());

    s.ai.translation.prompt = SettingsManager::legacyTranslationPrompts().at(1) + QLatin1Char(' ');
    store(s);
    SettingsManager m2(defaults, secrets);
    EXPECT_EQ(m2.settings().ai.translation.prompt, s.ai.translation.prompt);
}

TEST_F(SettingsManagerTest, LegacyPromptsAreTheFourFormerTexts)
{
    const QStringList &p = SettingsManager::legacyTranslationPrompts();
    ASSERT_EQ(p.size(), 4);
    for (const QString &t : p)
        EXPECT_TRUE(t.contains(QStringLiteral("{{目标语言}}")));
    EXPECT_TRUE(p[3].startsWith(p[2].left(p[2].indexOf(QStringLiteral("\n- 聊天/文章")))));
    EXPECT_TRUE(p[3].contains(QStringLiteral("\n- 单个单词：按词典条目输出")));
    EXPECT_EQ(p[3].count(QLatin1Char('\n')), p[2].count(QLatin1Char('\n')) + 1);
}

TEST_F(SettingsManagerTest, KeyFieldMovesIntoTheSecretStore)
{
    AppSettings s;
    s.ai.apiKey = QStringLiteral("  sk-abc\n");
    store(s);
    LogCapture log;
    SettingsManager m(defaults, secrets);
    m.migrateSecrets();
    EXPECT_EQ(secrets.value(QStringLiteral("ai.apiKey.openAI")), QStringLiteral("sk-abc"));
    EXPECT_TRUE(m.settings().ai.apiKey.isEmpty());
    EXPECT_TRUE(storedSettings().ai.apiKey.isEmpty());
    EXPECT_EQ(log.count(QStringLiteral("AI API key migrated to Keychain")), 1);
    EXPECT_FALSE(log.all().contains(QStringLiteral("sk-abc")));
}

TEST_F(SettingsManagerTest, KeyFieldStaysWhenTheSecretStoreRefuses)
{
    AppSettings s;
    s.ai.provider = AIProvider::claude;
    s.ai.apiKey = QStringLiteral("sk-abc");
    store(s);
    secrets.refuseWrites = true;
    SettingsManager m(defaults, secrets);
    m.migrateSecrets();
    EXPECT_EQ(m.settings().ai.apiKey, QStringLiteral("sk-abc"));
    EXPECT_EQ(storedSettings().ai.apiKey, QStringLiteral("sk-abc"));
    secrets.refuseWrites = false;
    SettingsManager again(defaults, secrets); // the next launch finishes the move
    again.migrateSecrets();
    EXPECT_EQ(secrets.value(QStringLiteral("ai.apiKey.claude")), QStringLiteral("sk-abc"));
    EXPECT_TRUE(storedSettings().ai.apiKey.isEmpty());
}

TEST_F(SettingsManagerTest, BlankKeyFieldNeverDeletesAStoredKey)
{
    secrets.seed(QStringLiteral("ai.apiKey.openAI"), QStringLiteral("real"));
    AppSettings s;
    s.ai.apiKey = QStringLiteral("   ");
    store(s);
    SettingsManager m(defaults, secrets);
    m.migrateSecrets();
    EXPECT_EQ(secrets.value(QStringLiteral("ai.apiKey.openAI")), QStringLiteral("real"));
    EXPECT_TRUE(m.settings().ai.apiKey.isEmpty());
    EXPECT_EQ(secrets.deletes, 0);
}

TEST_F(SettingsManagerTest, LegacyAccountMigration)
{
    {
        ControllableSecretStore s; // provider key present: it stays, legacy deleted
        s.seed(QStringLiteral("ai.apiKey"), QStringLiteral("legacy"));
        s.seed(QStringLiteral("ai.apiKey.claude"), QStringLiteral("current"));
        AppSettings a;
        a.ai.provider = AIProvider::claude;
        store(a);
        SettingsManager m(defaults, s);
        // Loading leaves the secret store alone: a start reads it only when asked to migrate.
        EXPECT_EQ(s.reads, 0);
        EXPECT_EQ(s.value(QStringLiteral("ai.apiKey")), QStringLiteral("legacy"));
        m.migrateSecrets();
        EXPECT_EQ(s.value(QStringLiteral("ai.apiKey.claude")), QStringLiteral("current"));
        EXPECT_FALSE(s.value(QStringLiteral("ai.apiKey")));
    }
    {
        ControllableSecretStore s; // no provider key: legacy moves to openAI (provider none)
        s.seed(QStringLiteral("ai.apiKey"), QStringLiteral("legacy"));
        store(AppSettings());
        SettingsManager m(defaults, s);
        m.migrateSecrets();
        EXPECT_EQ(s.value(QStringLiteral("ai.apiKey.openAI")), QStringLiteral("legacy"));
        EXPECT_FALSE(s.value(QStringLiteral("ai.apiKey")));
    }
    {
        ControllableSecretStore s; // the write fails: the legacy account stays
        s.seed(QStringLiteral("ai.apiKey"), QStringLiteral("legacy"));
        s.refuseWrites = true;
        SettingsManager m(defaults, s);
        m.migrateSecrets();
        EXPECT_EQ(s.value(QStringLiteral("ai.apiKey")), QStringLiteral("legacy"));
        EXPECT_EQ(s.deletes, 0);
    }
}

TEST_F(SettingsManagerTest, HotkeyAndSelectionKeyInEffect)
{
    SettingsManager m(defaults, secrets);
    EXPECT_EQ(m.hotkey(HotkeyAction::capture), (Hotkey{0, 0x1100}));
    EXPECT_EQ(m.hotkey(HotkeyAction::captureWithAI), (Hotkey{2, 0x1300}));
    EXPECT_EQ(m.hotkey(HotkeyAction::colorPicker), (Hotkey{7, 0x300}));
    EXPECT_EQ(m.hotkey(HotkeyAction::ruler), (Hotkey{15, 0x1300}));            // Ctrl+Shift+Super+R
    EXPECT_EQ(m.hotkey(HotkeyAction::translateSelection), (Hotkey{2, 0x900})); // Alt+Super+D
    // Every global default holds Super: no plain Alt+ or Ctrl+ letter that
    // applications use for themselves.
    for (HotkeyAction action : allHotkeyActions()) {
        const Hotkey key = SettingsManager::defaultHotkey(action);
        if (!key.isCleared()) {
            EXPECT_TRUE(key.carbonModifiers & Hotkey::cmdKey) << rawValue(action).toStdString();
        }
    }
    EXPECT_TRUE(m.hotkey(HotkeyAction::scrollingCapture).isCleared());
    EXPECT_TRUE(m.hotkey(HotkeyAction::history).isCleared());
    EXPECT_EQ(m.selectionKey(HotkeyAction::captureWithTemplate), QStringLiteral("B"));
    EXPECT_EQ(m.selectionKey(HotkeyAction::captureWithWatermark), QStringLiteral("C"));
    EXPECT_EQ(m.selectionKey(HotkeyAction::captureWithAI), QStringLiteral("D"));
    EXPECT_EQ(m.selectionKey(HotkeyAction::pinClipboard), QStringLiteral("T"));
    EXPECT_FALSE(m.selectionKey(HotkeyAction::capture));

    m.update([](AppSettings &s) {
        s.shortcuts.overrides.insert(QStringLiteral("capture"), Hotkey::cleared());
        s.shortcuts.overrides.insert(QStringLiteral("ruler"), Hotkey{1, 0x100});
        s.shortcuts.selectionOverrides.insert(QStringLiteral("captureWithTemplate"), QString());
        s.shortcuts.selectionOverrides.insert(QStringLiteral("captureWithAI"), QStringLiteral("x"));
    });
    EXPECT_TRUE(m.hotkey(HotkeyAction::capture).isCleared()); // the built-in key does not come back
    EXPECT_EQ(m.hotkey(HotkeyAction::ruler), (Hotkey{1, 0x100}));
    EXPECT_FALSE(m.selectionKey(HotkeyAction::captureWithTemplate));
    EXPECT_EQ(m.selectionKey(HotkeyAction::captureWithAI), QStringLiteral("x"));

    // An edited file cannot give the overlay's own keys to an action.
    for (const char *kept : {"R", "h", "5", "ß", "AB"}) {
        m.update([kept](AppSettings &s) {
            s.shortcuts.selectionOverrides.insert(QStringLiteral("pinClipboard"), QString::fromUtf8(kept));
        });
        EXPECT_FALSE(m.selectionKey(HotkeyAction::pinClipboard)) << kept;
    }
}

TEST_F(SettingsManagerTest, CustomFieldsArePublishedFirstNameWins)
{
    AppSettings s;
    s.customFields = {{QUuid::createUuid(), QStringLiteral("作者 "), QStringLiteral("first")},
                      {QUuid::createUuid(), QStringLiteral("\t作者"), QStringLiteral("second")},
                      {QUuid::createUuid(), QStringLiteral("行\n"), QStringLiteral("break")},
                      {QUuid::createUuid(), QStringLiteral("\u3000"), QStringLiteral("blank")}};
    store(s);
    SettingsManager m(defaults, secrets);
    const auto &vars = customTextVariables();
    EXPECT_EQ(vars.value(QStringLiteral("作者")), QStringLiteral("first"));
    EXPECT_EQ(vars.value(QStringLiteral("行\n")), QStringLiteral("break"));
    EXPECT_EQ(vars.value(QString()), QStringLiteral("blank"));
    EXPECT_EQ(vars.size(), 3);

    m.update([](AppSettings &a) { a.customFields.clear(); });
    EXPECT_TRUE(customTextVariables().isEmpty());
}

TEST_F(SettingsManagerTest, AssignmentNotifiesOnlyOnChangeButAlwaysPersists)
{
    SettingsManager m(defaults, secrets);
    QSignalSpy changed(&m, &SettingsManager::changed);
    m.setSettings(AppSettings());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(QFile::exists(path())); // persisted even though equal

    AppSettings s;
    s.screenshot.delayedCaptureSeconds = 9;
    m.setSettings(s);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(storedSettings().screenshot.delayedCaptureSeconds, 9);

    m.update([](AppSettings &a) { a.general.playSound = false; });
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(storedSettings().general.playSound);
}

TEST_F(SettingsManagerTest, PersistRefusesNumbersJsonCannotHold)
{
    SettingsManager m(defaults, secrets);
    m.update([](AppSettings &a) { a.recording.fps = 12; });
    LogCapture log;
    m.update([](AppSettings &a) { a.annotationStyle.thickness = qInf(); });
    EXPECT_TRUE(log.any(QStringLiteral("Settings persist failed")));
    EXPECT_EQ(storedSettings().recording.fps, 12);
    EXPECT_EQ(storedSettings().annotationStyle.thickness, 3.0);
}

TEST_F(SettingsManagerTest, APIKeysAreTrimmedAndBlankDeletes)
{
    SettingsManager m(defaults, secrets);
    EXPECT_TRUE(m.setAPIKey(QStringLiteral("  key \n"), AIProvider::custom));
    EXPECT_EQ(secrets.value(QStringLiteral("ai.apiKey.custom")), QStringLiteral("key"));
    EXPECT_EQ(m.apiKey(AIProvider::custom), QStringLiteral("key"));
    EXPECT_TRUE(m.setAPIKey(QStringLiteral(" \t"), AIProvider::custom));
    EXPECT_FALSE(secrets.value(QStringLiteral("ai.apiKey.custom")));
    EXPECT_EQ(m.apiKey(AIProvider::none), QString());
    EXPECT_EQ(SettingsManager::apiKeyAccount(AIProvider::none), QStringLiteral("ai.apiKey.none"));
}
