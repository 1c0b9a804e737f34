#include <gtest/gtest.h>

#include "FakeSecretStores.h"
#include "LogCapture.h"
#include "core/ToastPresenter.h"

namespace {
struct Pair {
    std::shared_ptr<ControllableSecretStore> primary = std::make_shared<ControllableSecretStore>();
    std::shared_ptr<ControllableSecretStore> fallback = std::make_shared<ControllableSecretStore>();
    ResilientSecretStore store{primary, fallback};
};
const QString account = QStringLiteral("ai.apiKey.openAI");
} // namespace

TEST(InMemorySecretStore, StoresDeletesAndListsSorted)
{
    InMemorySecretStore s;
    EXPECT_TRUE(s.setValue(QStringLiteral("k2"), QStringLiteral("b")).hasValue());
    EXPECT_TRUE(s.setValue(QStringLiteral("k1"), QStringLiteral("a")).hasValue());
    EXPECT_EQ(s.allAccounts(), (QStringList{"a", "b"}));
    EXPECT_TRUE(s.setValue(QString(), QStringLiteral("a")).hasValue());
    EXPECT_TRUE(s.setValue(std::nullopt, QStringLiteral("nothing")).hasValue());
    EXPECT_EQ(s.allAccounts(), QStringList{"b"});
    EXPECT_EQ(s.value(QStringLiteral("b")), QStringLiteral("k2"));
}

TEST(ResilientSecretStore, WriteToWorkingPrimaryLeavesNoFallbackCopy)
{
    Pair p;
    p.fallback->seed(account, QStringLiteral("old"));
    EXPECT_TRUE(p.store.setValue(QStringLiteral("new"), account).hasValue());
    EXPECT_EQ(p.primary->value(account), QStringLiteral("new"));
    EXPECT_FALSE(p.fallback->value(account));
    EXPECT_EQ(p.store.value(account), QStringLiteral("new"));
}

TEST(ResilientSecretStore, RefusingPrimaryFallsBackAndLogsOnce)
{
    Pair p;
    p.primary->refuseWrites = true;
    p.primary->seed(account, QStringLiteral("stale"));
    LogCapture log;
    EXPECT_TRUE(p.store.setValue(QStringLiteral("secret-value"), account).hasValue());
    EXPECT_EQ(log.count(QStringLiteral("Protected keychain refused a write (keychain(-34018)); keeping it in the login keychain")), 1);
    EXPECT_FALSE(log.all().contains(QStringLiteral("secret-value")));
    EXPECT_EQ(p.store.value(account), QStringLiteral("secret-value"));
    EXPECT_EQ(p.store.allAccounts(), QStringList{account});
}

TEST(ResilientSecretStore, BothRefusingReportsTheFallbackFailure)
{
    Pair p;
    p.primary->refuseWrites = true;
    p.fallback->refuseWrites = true;
    p.fallback->status = -25308;
    const auto r = p.store.setValue(QStringLiteral("v"), account);
    ASSERT_FALSE(r.hasValue());
    EXPECT_EQ(r.error(), SecretStoreError{-25308});
    EXPECT_EQ(r.error().description(), QStringLiteral("keychain(-25308)"));
}

TEST(ResilientSecretStore, FallbackCopyThatCannotBeDeletedIsOverwritten)
{
    Pair p;
    p.fallback->seed(account, QStringLiteral("old"));
    p.fallback->refuseDeletes = true;
    LogCapture log;
    EXPECT_TRUE(p.store.setValue(QStringLiteral("new"), account).hasValue());
    EXPECT_TRUE(log.any(QStringLiteral("Could not clear the login-keychain copy after a protected write: keychain(-34018)")));
    // Reads see the fallback first; it must not hand back the old key.
    EXPECT_EQ(p.store.value(account), QStringLiteral("new"));
}

TEST(ResilientSecretStore, StaleFallbackThatCannotBeReplacedFailsTheWrite)
{
    Pair p;
    p.fallback->seed(account, QStringLiteral("old"));
    p.fallback->refuseDeletes = true;
    p.fallback->refuseWrites = true;
    EXPECT_FALSE(p.store.setValue(QStringLiteral("new"), account).hasValue());
}

TEST(ResilientSecretStore, DeleteRules)
{
    {
        Pair p; // deleting what exists nowhere succeeds
        EXPECT_TRUE(p.store.setValue(std::nullopt, account).hasValue());
        EXPECT_EQ(p.primary->deletes, 1);
        EXPECT_EQ(p.fallback->deletes, 1);
    }
    {
        Pair p; // a failing delete while the account is gone everywhere still succeeds
        p.primary->refuseDeletes = true;
        p.fallback->seed(account, QStringLiteral("x"));
        EXPECT_TRUE(p.store.setValue(QString(), account).hasValue());
        EXPECT_FALSE(p.store.value(account));
    }
    {
        Pair p; // a failing delete while a copy remains fails with the first error
        p.primary->seed(account, QStringLiteral("x"));
        p.primary->refuseDeletes = true;
        p.primary->status = -1;
        p.fallback->refuseDeletes = true;
        p.fallback->status = -2;
        const auto r = p.store.setValue(std::nullopt, account);
        ASSERT_FALSE(r.hasValue());
        EXPECT_EQ(r.error().status, -1);
    }
}

TEST(ResilientSecretStore, ReadsFallbackFirstAndListsUnion)
{
    Pair p;
    p.primary->seed(account, QStringLiteral("primary"));
    p.fallback->seed(account, QStringLiteral("fallback"));
    p.primary->seed(QStringLiteral("b"), QStringLiteral("1"));
    p.fallback->seed(QStringLiteral("a"), QStringLiteral("2"));
    EXPECT_EQ(p.store.value(account), QStringLiteral("fallback"));
    EXPECT_EQ(p.store.allAccounts(), (QStringList{"a", "ai.apiKey.openAI", "b"}));
}

TEST(MigrateSecrets, CountsAndSourceCleanup)
{
    ControllableSecretStore source, destination;
    source.seed(QStringLiteral("same"), QStringLiteral("v"));
    destination.seed(QStringLiteral("same"), QStringLiteral("v"));
    source.seed(QStringLiteral("different"), QStringLiteral("new"));
    destination.seed(QStringLiteral("different"), QStringLiteral("old"));
    source.seed(QStringLiteral("fresh"), QStringLiteral("f"));
    const auto c = migrateSecrets(source, destination);
    EXPECT_EQ(c, (SecretMigrationCounts{2, 1, 0}));
    EXPECT_EQ(destination.value(QStringLiteral("different")), QStringLiteral("new"));
    EXPECT_EQ(destination.value(QStringLiteral("fresh")), QStringLiteral("f"));
    EXPECT_TRUE(source.allAccounts().isEmpty());
    EXPECT_EQ(migrateSecrets(source, destination), (SecretMigrationCounts{0, 0, 0}));
}

TEST(MigrateSecrets, RefusingDestinationLeavesEverySourceItem)
{
    ControllableSecretStore source, destination;
    destination.refuseWrites = true;
    source.seed(QStringLiteral("a"), QStringLiteral("1"));
    source.seed(QStringLiteral("b"), QStringLiteral("2"));
    EXPECT_EQ(migrateSecrets(source, destination), (SecretMigrationCounts{0, 0, 2}));
    EXPECT_EQ(source.allAccounts(), (QStringList{"a", "b"}));
}

TEST(MigrateSecrets, SourceDeleteFailureCountsAsFailed)
{
    ControllableSecretStore source, destination;
    source.refuseDeletes = true;
    source.seed(QStringLiteral("a"), QStringLiteral("1"));
    EXPECT_EQ(migrateSecrets(source, destination), (SecretMigrationCounts{1, 0, 1}));
    EXPECT_EQ(destination.value(QStringLiteral("a")), QStringLiteral("1"));
}

TEST(StoreAppSecret, ReportsAndLogsFailureWithoutTheSecret)
{
    auto refusing = std::make_shared<ControllableSecretStore>();
    refusing->refuseWrites = true;
    setAppSecretStoreForTesting(refusing);
    LogCapture log;
    EXPECT_FALSE(storeAppSecret(QStringLiteral("sk-123"), QStringLiteral("ai.youdao.appSecret")));
    EXPECT_TRUE(log.any(QStringLiteral("Keychain write failed for ai.youdao.appSecret: keychain(-34018)")));
    EXPECT_FALSE(log.all().contains(QStringLiteral("sk-123")));
    refusing->refuseWrites = false;
    EXPECT_TRUE(storeAppSecret(QStringLiteral("sk-123"), QStringLiteral("ai.youdao.appSecret")));
    EXPECT_EQ(appSecretStore().value(QStringLiteral("ai.youdao.appSecret")), QStringLiteral("sk-123"));
    setAppSecretStoreForTesting(nullptr);
    EXPECT_EQ(appKeychainService(), QStringLiteral("com.quorvel.Quorvel"));
}

TEST(StoreAppSecret, AWriteKeptOnlyUntilLogoutIsNotAPlainSuccess)
{
    auto primary = std::make_shared<ControllableSecretStore>();
    auto session = std::make_shared<ControllableSecretStore>();
    primary->refuseWrites = true;   // the default collection is locked
    setAppSecretStoreForTesting(std::make_shared<ResilientSecretStore>(primary, session));
    QStringList toasts;
    auto connection = QObject::connect(&ToastPresenter::shared(), &ToastPresenter::shown,
                                       [&](const QString &text, const QString &) { toasts << text; });
    EXPECT_TRUE(storeAppSecret(QStringLiteral("sk-123"), QStringLiteral("ai.apiKey.openAI")));
    EXPECT_EQ(session->value(QStringLiteral("ai.apiKey.openAI")), QStringLiteral("sk-123"));
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_TRUE(toasts.first().contains(QStringLiteral("注销"))) << toasts.first().toStdString();
    EXPECT_FALSE(toasts.first().contains(QStringLiteral("sk-123")));

    // Once the default collection takes writes again, a save is a plain success.
    primary->refuseWrites = false;
    EXPECT_TRUE(storeAppSecret(QStringLiteral("sk-456"), QStringLiteral("ai.apiKey.openAI")));
    EXPECT_EQ(toasts.size(), 1);
    EXPECT_FALSE(session->value(QStringLiteral("ai.apiKey.openAI")));
    QObject::disconnect(connection);
    setAppSecretStoreForTesting(nullptr);
}
