#include "devtools/KeychainSelfTest.h"

#include <QUuid>

#include "core/StderrLine.h"

namespace {

const QString kPass = QStringLiteral("PASS: ");
const QString kFail = QStringLiteral("FAIL: ");
const QString kSkip = QStringLiteral("SKIP: ");
const QString kInfo = QStringLiteral("INFO: ");

void check(const QString &name, bool passed, QStringList &failures)
{
    writeStderrLine(name, passed ? kPass : kFail);
    if (!passed)
        failures << name;
}

QString freshService(const QString &prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// The error's own text ("keychain(-25300)"); never carries a secret.
QString failedName(const QString &what, const SecretStoreError &error)
{
    return what + QStringLiteral(" (") + error.description() + QLatin1Char(')');
}

// Without a Secret Service on the bus the keyring cases cannot run: they say
// so and count as neither pass nor failure.
bool skipWithoutService(const QString &what, const SecretStoreError &error)
{
    if (error.status != SecretStoreError::notAvailable)
        return false;
    writeStderrLine(what + QStringLiteral(" (no Secret Service)"), kSkip);
    return true;
}

QStringList listAccounts(SecretStore &store)
{
    if (auto *keyring = dynamic_cast<KeyringSecretStore *>(&store)) {
        auto listed = keyring->listAccounts();
        return listed ? *listed : QStringList{}; // a listing error counts as empty
    }
    return store.allAccounts();
}

QString accountList(const QStringList &accounts)
{
    QStringList quoted;
    for (const QString &a : accounts)
        quoted << QLatin1Char('"') + a + QLatin1Char('"');
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

std::shared_ptr<InMemorySecretStore> memoryStore(std::initializer_list<std::pair<QString, QString>> items)
{
    auto store = std::make_shared<InMemorySecretStore>();
    for (const auto &[account, value] : items)
        store->setValue(value, account);
    return store;
}

void roundTrip(const KeychainSelfTestStores &stores, QStringList &failures)
{
    auto store = stores.protectedStore(freshService(QStringLiteral("com.quorvel.selftest.")));
    const QString account = QStringLiteral("probe");
    const QString probeValue = QStringLiteral("pr0b3!");
    auto fail = [&](const SecretStoreError &e) {
        if (!skipWithoutService(QStringLiteral("roundtrip"), e))
            check(failedName(QStringLiteral("roundtrip"), e), false, failures);
    };
    if (auto r = store->setValue(probeValue, account); !r)
        return fail(r.error());
    check(QStringLiteral("roundtrip read"), store->value(account) == probeValue, failures);
    check(QStringLiteral("roundtrip accounts"), store->allAccounts() == QStringList{account}, failures);
    if (auto r = store->setValue(QStringLiteral("changed"), account); !r)
        return fail(r.error());
    check(QStringLiteral("roundtrip update"), store->value(account) == QStringLiteral("changed"), failures);
    if (auto r = store->setValue(std::nullopt, account); !r)
        return fail(r.error());
    check(QStringLiteral("roundtrip delete"), !store->value(account) && store->allAccounts().isEmpty(), failures);
}

void isolation(const KeychainSelfTestStores &stores, QStringList &failures)
{
    const QString service = freshService(QStringLiteral("com.quorvel.selftest.isolation."));
    auto protectedStore = stores.protectedStore(service);
    auto loginStore = stores.loginStore(service);
    const QString account = QStringLiteral("device-id");
    if (auto r = protectedStore->setValue(QStringLiteral("keep-me"), account); !r) {
        if (!skipWithoutService(QStringLiteral("isolation"), r.error()))
            check(failedName(QStringLiteral("isolation"), r.error()), false, failures);
        return;
    }
    check(QStringLiteral("legacy query does not see protected item"), listAccounts(*loginStore).isEmpty(), failures);
    (void)loginStore->setValue(std::nullopt, account);
    check(QStringLiteral("legacy delete does not remove protected item"),
          protectedStore->value(account) == QStringLiteral("keep-me"), failures);
    (void)protectedStore->setValue(std::nullopt, account);
}

void realResilient(const KeychainSelfTestStores &stores, QStringList &failures)
{
    const QString service = freshService(QStringLiteral("com.quorvel.selftest.resilient."));
    auto protectedStore = stores.protectedStore(service);
    auto loginStore = stores.loginStore(service);
    ResilientSecretStore resilient(protectedStore, loginStore);
    const QString account = QStringLiteral("device-id");
    auto fail = [&](const SecretStoreError &e) {
        if (!skipWithoutService(QStringLiteral("real resilient"), e))
            check(failedName(QStringLiteral("real resilient roundtrip"), e), false, failures);
    };
    if (auto r = resilient.setValue(QStringLiteral("DEVICE-R"), account); !r)
        return fail(r.error());
    check(QStringLiteral("real resilient read back"), resilient.value(account) == QStringLiteral("DEVICE-R"), failures);
    const bool inLogin = loginStore->value(account).has_value();
    const bool inProtected = protectedStore->value(account).has_value();
    check(QStringLiteral("real resilient stored in exactly one place"), inLogin != inProtected, failures);
    writeStderrLine(QStringLiteral("real resilient write landed in %1 keychain")
                        .arg(inProtected ? QStringLiteral("protected") : QStringLiteral("login")),
                    kInfo);
    if (auto r = resilient.setValue(std::nullopt, account); !r)
        return fail(r.error());
    check(QStringLiteral("real resilient delete"), !resilient.value(account) && resilient.allAccounts().isEmpty(),
          failures);
}

void migrations(QStringList &failures)
{
    auto source = memoryStore({{QStringLiteral("device-id"), QStringLiteral("dev-1")},
                               {QStringLiteral("source-only"), QStringLiteral("only-here")},
                               {QStringLiteral("same-value"), QStringLiteral("equal")}});
    auto destination = memoryStore({{QStringLiteral("device-id"), QStringLiteral("dev-2")},
                                    {QStringLiteral("same-value"), QStringLiteral("equal")}});
    const SecretMigrationCounts first = migrateSecrets(*source, *destination);
    check(QStringLiteral("migration report"), first == SecretMigrationCounts{2, 1, 0}, failures);
    check(QStringLiteral("migration source wins"), destination->value(QStringLiteral("device-id")) == QStringLiteral("dev-1"),
          failures);
    check(QStringLiteral("migration empties source"), source->allAccounts().isEmpty(), failures);
    check(QStringLiteral("migration second run no-op"), migrateSecrets(*source, *destination) == SecretMigrationCounts{},
          failures);

    auto kept = memoryStore({{QStringLiteral("kept-account"), QStringLiteral("value")}});
    RefusingSecretStore refusing;
    const SecretMigrationCounts refused = migrateSecrets(*kept, refusing);
    check(QStringLiteral("migration keeps source on failure"),
          refused == SecretMigrationCounts{0, 0, 1} && kept->value(QStringLiteral("kept-account")) == QStringLiteral("value"),
          failures);
}

void resilientRules(QStringList &failures)
{
    const QString app = appKeychainService();
    auto appStore = makeAppSecretStore();
    auto *primary = dynamic_cast<ProtectedKeychain *>(&appStore->primary());
    auto *fallback = dynamic_cast<LoginKeychain *>(&appStore->fallback());
    check(QStringLiteral("app secrets fallback uses the app service"),
          primary && fallback && primary->service() == app && fallback->service() == app, failures);

    {
        auto fallbackStore = std::make_shared<InMemorySecretStore>();
        ResilientSecretStore store(std::make_shared<RefusingSecretStore>(), fallbackStore);
        (void)store.setValue(QStringLiteral("DEVICE-1"), QStringLiteral("device-id"));
        check(QStringLiteral("refusing primary keeps device-id"),
              store.value(QStringLiteral("device-id")) == QStringLiteral("DEVICE-1"), failures);
    }
    {
        auto primaryStore = std::make_shared<InMemorySecretStore>();
        auto fallbackStore = std::make_shared<InMemorySecretStore>();
        ResilientSecretStore store(primaryStore, fallbackStore);
        (void)store.setValue(QStringLiteral("v1"), QStringLiteral("key"));
        check(QStringLiteral("working primary leaves fallback empty"),
              primaryStore->value(QStringLiteral("key")) == QStringLiteral("v1") && fallbackStore->allAccounts().isEmpty(),
              failures);
    }
    {
        auto primaryStore = memoryStore({{QStringLiteral("key"), QStringLiteral("old")}});
        auto fallbackStore = memoryStore({{QStringLiteral("key"), QStringLiteral("new")}});
        ResilientSecretStore store(primaryStore, fallbackStore);
        check(QStringLiteral("fallback wins until a protected write"),
              store.value(QStringLiteral("key")) == QStringLiteral("new"), failures);
        (void)store.setValue(QStringLiteral("newest"), QStringLiteral("key"));
        check(QStringLiteral("protected write clears fallback"),
              store.value(QStringLiteral("key")) == QStringLiteral("newest") && !fallbackStore->value(QStringLiteral("key")),
              failures);
    }
    {
        auto primaryStore = memoryStore({{QStringLiteral("key"), QStringLiteral("a")}});
        auto fallbackStore = memoryStore({{QStringLiteral("key"), QStringLiteral("b")}});
        ResilientSecretStore store(primaryStore, fallbackStore);
        (void)store.setValue(std::nullopt, QStringLiteral("key"));
        check(QStringLiteral("delete removes both copies"),
              !store.value(QStringLiteral("key")) && primaryStore->allAccounts().isEmpty()
                  && fallbackStore->allAccounts().isEmpty(),
              failures);
    }
    {
        auto fallbackStore = memoryStore({{QStringLiteral("key"), QStringLiteral("x")}});
        ResilientSecretStore store(std::make_shared<RefusingSecretStore>(), fallbackStore);
        const auto deleted = store.setValue(std::nullopt, QStringLiteral("key"));
        check(QStringLiteral("delete succeeds when protected refuses but nothing is left"),
              static_cast<bool>(deleted) && fallbackStore->allAccounts().isEmpty(), failures);
    }
    {
        auto fallbackStore = memoryStore({{QStringLiteral("legacy-account"), QStringLiteral("legacy-value")}});
        auto refusing = std::make_shared<RefusingSecretStore>();
        const SecretMigrationCounts counts = migrateSecrets(*fallbackStore, *refusing);
        ResilientSecretStore store(refusing, fallbackStore);
        check(QStringLiteral("migration leaves fallback item while protected refuses"),
              counts.failed == 1 && fallbackStore->value(QStringLiteral("legacy-account")) == QStringLiteral("legacy-value")
                  && store.value(QStringLiteral("legacy-account")) == QStringLiteral("legacy-value"),
              failures);
    }
}

} // namespace

KeychainSelfTestStores realKeychainSelfTestStores()
{
    return {[](const QString &service) { return std::make_shared<ProtectedKeychain>(service); },
            [](const QString &service) { return std::make_shared<LoginKeychain>(service); }, appKeychainService()};
}

QStringList runKeychainSelfTest(const KeychainSelfTestStores &stores)
{
    QStringList failures;
    roundTrip(stores, failures);
    isolation(stores, failures);
    realResilient(stores, failures);
    writeStderrLine(QStringLiteral("protected %1: %2")
                        .arg(stores.appService, accountList(stores.protectedStore(stores.appService)->allAccounts())),
                    kInfo);
    migrations(failures);
    resilientRules(failures);
    writeStderrLine(failures.isEmpty() ? QStringLiteral("ALL PASS")
                                       : QString::number(failures.size()) + QStringLiteral(" FAILED"),
                    QStringLiteral("KEYCHAIN SELFTEST: "));
    return failures;
}
