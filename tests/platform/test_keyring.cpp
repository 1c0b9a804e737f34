// Against the real Secret Service: scripts/test-env.sh starts a session bus
// with an unlocked gnome-keyring. Each test uses a service name of its own
// and removes what it stored.
#include <QCoreApplication>
#include <QUuid>
#include <gtest/gtest.h>

#include "core/SecretStore.h"
#include "platform/Keyring.h"

namespace {

class KeyringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no session bus (run inside scripts/test-env.sh)";
        service = QStringLiteral("com.quorvel.Quorvel.tests.") + QUuid::createUuid().toString(QUuid::Id128);
    }
    void TearDown() override
    {
        for (auto c : {Keyring::Collection::defaultCollection, Keyring::Collection::session}) {
            const auto accounts = Keyring::listAccounts(c, service);
            for (const QString &a : accounts.value.value_or(QStringList()))
                Keyring::clear(c, service, a);
        }
    }
    QString service;
};

} // namespace

TEST_F(KeyringTest, ProtectedRoundTripReplacesAndDeletes)
{
    ProtectedKeychain store(service);
    const QString account = QStringLiteral("ai.apiKey.openAI");
    EXPECT_FALSE(store.value(account));
    ASSERT_TRUE(store.setValue(QStringLiteral("sk-第一"), account).hasValue());
    EXPECT_EQ(store.value(account), QStringLiteral("sk-第一"));
    ASSERT_TRUE(store.setValue(QStringLiteral("sk-second"), account).hasValue());
    EXPECT_EQ(store.value(account), QStringLiteral("sk-second"));
    EXPECT_EQ(store.allAccounts(), QStringList{account}); // one item per account
    ASSERT_TRUE(store.setValue(QStringLiteral("y"), QStringLiteral("ai.youdao.appSecret")).hasValue());
    EXPECT_EQ(store.allAccounts(), (QStringList{account, QStringLiteral("ai.youdao.appSecret")}));
    ASSERT_TRUE(store.setValue(std::nullopt, account).hasValue());
    EXPECT_FALSE(store.value(account));
    EXPECT_TRUE(store.setValue(QString(), QStringLiteral("never-stored")).hasValue());
}

TEST_F(KeyringTest, CollectionsAreSeparate)
{
    ProtectedKeychain protectedStore(service);
    LoginKeychain login(service);
    ASSERT_TRUE(login.setValue(QStringLiteral("session-value"), QStringLiteral("a")).hasValue());
    EXPECT_EQ(login.value(QStringLiteral("a")), QStringLiteral("session-value"));
    EXPECT_FALSE(protectedStore.value(QStringLiteral("a")));
    const auto listing = login.listAccounts();
    ASSERT_TRUE(listing.hasValue());
    EXPECT_EQ(listing.value(), QStringList{QStringLiteral("a")});
    EXPECT_TRUE(protectedStore.allAccounts().isEmpty());
}

TEST_F(KeyringTest, ResilientStoreAndLaunchStyleMigration)
{
    auto protectedStore = std::make_shared<ProtectedKeychain>(service);
    auto login = std::make_shared<LoginKeychain>(service);
    ASSERT_TRUE(login->setValue(QStringLiteral("old"), QStringLiteral("k")).hasValue());
    ResilientSecretStore store(protectedStore, login);
    EXPECT_EQ(store.value(QStringLiteral("k")), QStringLiteral("old"));
    ASSERT_TRUE(store.setValue(QStringLiteral("new"), QStringLiteral("k")).hasValue());
    EXPECT_FALSE(login->value(QStringLiteral("k"))); // the session copy was cleared
    EXPECT_EQ(store.value(QStringLiteral("k")), QStringLiteral("new"));

    ASSERT_TRUE(login->setValue(QStringLiteral("m"), QStringLiteral("moved")).hasValue());
    const auto listing = login->listAccounts();
    ASSERT_TRUE(listing.hasValue());
    EXPECT_EQ(migrateSecrets(*login, listing.value(), *protectedStore), (SecretMigrationCounts{1, 0, 0}));
    EXPECT_EQ(protectedStore->value(QStringLiteral("moved")), QStringLiteral("m"));
    EXPECT_TRUE(login->listAccounts().value().isEmpty());
}

TEST_F(KeyringTest, DeadlineEndsACallThatHasNotAnswered)
{
    // A deadline already passed: whatever step is waiting is cancelled and the
    // call reports a timeout instead of blocking.
    const auto stored = Keyring::store(Keyring::Collection::defaultCollection, service, QStringLiteral("t"),
                                       QStringLiteral("v"), 0);
    ASSERT_FALSE(stored.ok());
    EXPECT_EQ(stored.error->kind, Keyring::Error::Kind::timedOut);
    const auto found = Keyring::lookup(Keyring::Collection::defaultCollection, service, QStringLiteral("t"));
    EXPECT_TRUE(found.ok());
    EXPECT_FALSE(found.value);
}

// Registered separately with DBUS_SESSION_BUS_ADDRESS pointing nowhere, so
// libsecret starts without a connection in that process.
TEST(KeyringUnavailable, NoServiceMeansNothingReadAndWritesFail)
{
    if (qgetenv("DBUS_SESSION_BUS_ADDRESS") != "unix:path=/nonexistent/quorvel-test-bus")
        GTEST_SKIP() << "runs as platform_keyring_unavailable_tests";
    const QString service = QStringLiteral("com.quorvel.Quorvel.tests.none");
    const auto r = Keyring::store(Keyring::Collection::defaultCollection, service, QStringLiteral("a"), QStringLiteral("b"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->kind, Keyring::Error::Kind::unavailable) << r.error->message.toStdString();
    EXPECT_FALSE(Keyring::lookup(Keyring::Collection::defaultCollection, service, QStringLiteral("a")).value);

    ProtectedKeychain protectedStore(service);
    const auto w = protectedStore.setValue(QStringLiteral("b"), QStringLiteral("a"));
    ASSERT_FALSE(w.hasValue());
    EXPECT_EQ(w.error().status, SecretStoreError::notAvailable);
    EXPECT_FALSE(LoginKeychain(service).listAccounts().hasValue());
}
