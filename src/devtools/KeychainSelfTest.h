#pragma once
// The secret-store self-test ("QUORVEL_KEYCHAIN_SELFTEST"): exercises the real
// Secret Service stores, the resilient store over both, in-memory stores, a
// store that refuses every write and the migration, one result line per case.
// It prints account names and service names only, never a secret value.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/SecretStore.h"

// Builds a keyring store over one service; the self-test asks for throw-away
// services only (a fixed prefix and a fresh UUID).
using KeychainStoreFactory = std::function<std::shared_ptr<SecretStore>(const QString &service)>;

struct KeychainSelfTestStores {
    KeychainStoreFactory protectedStore; // the default collection
    KeychainStoreFactory loginStore;     // the session collection
    QString appService;                  // whose accounts the INFO line lists
};

// The real stores: ProtectedKeychain and LoginKeychain over the app's service.
KeychainSelfTestStores realKeychainSelfTestStores();

// A SecretStore standing for a keychain that refuses access: reads nothing,
// lists nothing, and every write (deletes included) fails with authFailed.
class RefusingSecretStore : public SecretStore {
public:
    std::optional<QString> value(const QString &) const override { return std::nullopt; }
    Expected<void, SecretStoreError> setValue(const std::optional<QString> &, const QString &) override
    {
        return unexpected(SecretStoreError{SecretStoreError::authFailed});
    }
    QStringList allAccounts() const override { return {}; }
};

// Runs every case in order, prints the result lines and the summary
// "KEYCHAIN SELFTEST: ALL PASS" / "<n> FAILED", and returns the failed cases.
QStringList runKeychainSelfTest(const KeychainSelfTestStores &stores);
