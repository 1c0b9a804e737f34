#pragma once
// API secrets (AI keys, the Youdao application secret) live in the desktop's
// Secret Service, never in the settings file or the log.
//
// Two keyring stores back the app: ProtectedKeychain keeps items in the
// default (persistent) collection, LoginKeychain in the session collection
// (memory only, gone at logout). ResilientSecretStore writes to the first and
// falls back to the second when it refuses. InMemorySecretStore serves tests
// and the keychain self-test.
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "core/Expected.h"

struct SecretStoreError {
    // Status codes in the classic keychain numbering, so log lines read alike
    // whatever the backend was.
    static constexpr qint32 itemNotFound = -25300;       // not an error for deletes
    static constexpr qint32 notAvailable = -25291;       // no Secret Service on the bus
    static constexpr qint32 interactionNotAllowed = -25308; // locked keyring, prompt or timeout
    static constexpr qint32 authFailed = -25293;         // write refused by the service
    static constexpr qint32 internalError = -26276;      // anything else

    qint32 status = internalError;

    // "keychain(-25291)": used in log lines; never holds a secret.
    QString description() const;
    bool operator==(const SecretStoreError &other) const { return status == other.status; }
};

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The secret, or nothing (also on any backend failure).
    virtual std::optional<QString> value(const QString &account) const = 0;
    // An absent or empty secret deletes the account.
    virtual Expected<void, SecretStoreError> setValue(const std::optional<QString> &secret, const QString &account) = 0;
    // Accounts holding a secret, sorted ascending, each once; empty on failure.
    virtual QStringList allAccounts() const = 0;
    // Whether the last successful write went to storage that the desktop
    // forgets at logout (the session collection), so the user can be told.
    virtual bool lastWriteLastsUntilLogout() const { return false; }
};

class InMemorySecretStore : public SecretStore {
public:
    std::optional<QString> value(const QString &account) const override;
    Expected<void, SecretStoreError> setValue(const std::optional<QString> &secret, const QString &account) override;
    QStringList allAccounts() const override;

private:
    mutable QMutex m_lock;
    QMap<QString, QString> m_values;
};

// Items of one service in one Secret Service collection.
class KeyringSecretStore : public SecretStore {
public:
    enum class Collection { defaultCollection, session };
    KeyringSecretStore(QString service, Collection collection, int timeoutMs = 5000);

    std::optional<QString> value(const QString &account) const override;
    Expected<void, SecretStoreError> setValue(const std::optional<QString> &secret, const QString &account) override;
    QStringList allAccounts() const override;
    // The failing form of the listing: not found gives an empty list, any
    // other failure an error.
    Expected<QStringList, SecretStoreError> listAccounts() const;

    const QString &service() const { return m_service; }

private:
    QString m_service;
    Collection m_collection;
    int m_timeoutMs;
};

// The persistent store: the default collection of the Secret Service.
class ProtectedKeychain : public KeyringSecretStore {
public:
    explicit ProtectedKeychain(QString service, int timeoutMs = 5000)
        : KeyringSecretStore(std::move(service), Collection::defaultCollection, timeoutMs) {}
};

// The fallback store: the session collection (kept in memory by the keyring).
class LoginKeychain : public KeyringSecretStore {
public:
    explicit LoginKeychain(QString service, int timeoutMs = 5000)
        : KeyringSecretStore(std::move(service), Collection::session, timeoutMs) {}
};

class ResilientSecretStore : public SecretStore {
public:
    ResilientSecretStore(std::shared_ptr<SecretStore> primary, std::shared_ptr<SecretStore> fallback);

    // The fallback copy first, then the primary.
    std::optional<QString> value(const QString &account) const override;
    Expected<void, SecretStoreError> setValue(const std::optional<QString> &secret, const QString &account) override;
    QStringList allAccounts() const override;
    Expected<void, SecretStoreError> remove(const QString &account);

    SecretStore &primary() const { return *m_primary; }
    SecretStore &fallback() const { return *m_fallback; }
    // True after a write that only the fallback (session collection) took.
    bool lastWriteLastsUntilLogout() const override { return m_lastWriteFellBack; }

private:
    std::shared_ptr<SecretStore> m_primary;
    std::shared_ptr<SecretStore> m_fallback;
    bool m_lastWriteFellBack = false;
};

// "com.quorvel.Quorvel".
QString appKeychainService();

// A store built the app's way: ProtectedKeychain over LoginKeychain, both for
// appKeychainService().
std::shared_ptr<ResilientSecretStore> makeAppSecretStore();

// The process-wide store: makeAppSecretStore(), built on first use.
SecretStore &appSecretStore();
// Tests (and the keychain self-test) swap the process-wide store; pass
// nullptr to go back to the real one.
void setAppSecretStoreForTesting(std::shared_ptr<SecretStore> store);

// Writes through `store`; on failure logs "Keychain write failed for <account>:
// <error>" (category Settings) and returns false. A write that the store kept
// only until logout succeeds, but the user is told so with a toast.
bool storeSecret(SecretStore &store, const std::optional<QString> &secret, const QString &account);

// The one write path of the settings code. Logs a failure
// ("Keychain write failed for %s: %s") and reports whether the write held.
bool storeAppSecret(const std::optional<QString> &secret, const QString &account);

struct SecretMigrationCounts {
    int copied = 0;
    int skipped = 0;
    int failed = 0;
    bool operator==(const SecretMigrationCounts &) const = default;
};

// Copies every non-empty secret of `source` into `destination` and deletes the
// source item only after the destination holds the same value.
SecretMigrationCounts migrateSecrets(SecretStore &source, SecretStore &destination);
// Same, with the source listing given (the launch migration lists with the
// failing form first).
SecretMigrationCounts migrateSecrets(SecretStore &source, const QStringList &sourceAccounts, SecretStore &destination);

// Moves the app's session-collection items into the default collection; run
// once per launch before the settings are loaded.
void migrateLoginKeychainAtLaunch();
