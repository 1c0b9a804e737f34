#include "SecretStore.h"

#include <QMutexLocker>
#include <QSet>
#include <mutex>

#include "Log.h"
#include "ToastPresenter.h"
#include "platform/Keyring.h"

QString SecretStoreError::description() const
{
    return QStringLiteral("keychain(%1)").arg(status);
}

// ---- InMemorySecretStore ----

std::optional<QString> InMemorySecretStore::value(const QString &account) const
{
    QMutexLocker lock(&m_lock);
    const auto it = m_values.constFind(account);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

Expected<void, SecretStoreError> InMemorySecretStore::setValue(const std::optional<QString> &secret, const QString &account)
{
    QMutexLocker lock(&m_lock);
    if (!secret || secret->isEmpty())
        m_values.remove(account);
    else
        m_values.insert(account, *secret);
    return {};
}

QStringList InMemorySecretStore::allAccounts() const
{
    QMutexLocker lock(&m_lock);
    return m_values.keys(); // QMap keys are sorted
}

// ---- KeyringSecretStore ----

namespace {

Keyring::Collection toCollection(KeyringSecretStore::Collection c)
{
    return c == KeyringSecretStore::Collection::session ? Keyring::Collection::session
                                                         : Keyring::Collection::defaultCollection;
}

SecretStoreError toError(const Keyring::Error &e)
{
    using K = Keyring::Error::Kind;
    switch (e.kind) {
    case K::notFound: return {SecretStoreError::itemNotFound};
    case K::unavailable: return {SecretStoreError::notAvailable};
    case K::locked:
    case K::timedOut: return {SecretStoreError::interactionNotAllowed};
    case K::failed: return {SecretStoreError::authFailed};
    }
    return {SecretStoreError::internalError};
}

} // namespace

KeyringSecretStore::KeyringSecretStore(QString service, Collection collection, int timeoutMs)
    : m_service(std::move(service)), m_collection(collection), m_timeoutMs(timeoutMs)
{
}

std::optional<QString> KeyringSecretStore::value(const QString &account) const
{
    auto r = Keyring::lookup(toCollection(m_collection), m_service, account, m_timeoutMs);
    if (!r.ok())
        return std::nullopt;
    return r.value;
}

Expected<void, SecretStoreError> KeyringSecretStore::setValue(const std::optional<QString> &secret, const QString &account)
{
    // Delete first, so the collection never holds two items for one account.
    auto cleared = Keyring::clear(toCollection(m_collection), m_service, account, m_timeoutMs);
    if (!cleared.ok() && cleared.error->kind != Keyring::Error::Kind::notFound)
        return unexpected(toError(*cleared.error));
    if (!secret || secret->isEmpty())
        return {};
    auto stored = Keyring::store(toCollection(m_collection), m_service, account, *secret, m_timeoutMs);
    if (!stored.ok())
        return unexpected(toError(*stored.error));
    return {};
}

Expected<QStringList, SecretStoreError> KeyringSecretStore::listAccounts() const
{
    auto r = Keyring::listAccounts(toCollection(m_collection), m_service, m_timeoutMs);
    if (!r.ok()) {
        if (r.error->kind == Keyring::Error::Kind::notFound)
            return QStringList();
        return unexpected(toError(*r.error));
    }
    return r.value.value_or(QStringList());
}

QStringList KeyringSecretStore::allAccounts() const
{
    auto r = listAccounts();
    return r ? r.value() : QStringList();
}

// ---- ResilientSecretStore ----

ResilientSecretStore::ResilientSecretStore(std::shared_ptr<SecretStore> primary, std::shared_ptr<SecretStore> fallback)
    : m_primary(std::move(primary)), m_fallback(std::move(fallback))
{
}

std::optional<QString> ResilientSecretStore::value(const QString &account) const
{
    if (auto v = m_fallback->value(account))
        return v;
    return m_primary->value(account);
}

Expected<void, SecretStoreError> ResilientSecretStore::remove(const QString &account)
{
    std::optional<SecretStoreError> firstFailure;
    if (auto r = m_primary->setValue(std::nullopt, account); !r)
        firstFailure = r.error();
    if (auto r = m_fallback->setValue(std::nullopt, account); !r && !firstFailure)
        firstFailure = r.error();
    if (!firstFailure)
        return {};
    if (m_fallback->value(account) || m_primary->value(account))
        return unexpected(*firstFailure);
    return {};
}

Expected<void, SecretStoreError> ResilientSecretStore::setValue(const std::optional<QString> &secret, const QString &account)
{
    m_lastWriteFellBack = false;
    if (!secret || secret->isEmpty())
        return remove(account);

    if (auto r = m_primary->setValue(secret, account); !r) {
        qCCritical(lcApp).noquote() << QStringLiteral("Protected keychain refused a write (%1); keeping it in the login keychain")
                                           .arg(r.error().description());
        auto kept = m_fallback->setValue(secret, account);
        m_lastWriteFellBack = kept.hasValue();
        return kept;
    }
    if (auto r = m_fallback->setValue(std::nullopt, account); !r) {
        qCCritical(lcApp).noquote() << QStringLiteral("Could not clear the login-keychain copy after a protected write: %1")
                                           .arg(r.error().description());
        // Reads look at the fallback first: a stale copy left there would hide
        // the value just written. Overwrite it so both copies agree.
        if (auto w = m_fallback->setValue(secret, account); !w) {
            qCCritical(lcApp).noquote() << QStringLiteral("Could not update the login-keychain copy either: %1")
                                               .arg(w.error().description());
            // Readers would still get the old secret: the write did not take.
            const auto stale = m_fallback->value(account);
            if (stale && *stale != *secret)
                return unexpected(w.error());
        }
    }
    return {};
}

QStringList ResilientSecretStore::allAccounts() const
{
    QSet<QString> names;
    for (const QString &a : m_primary->allAccounts())
        names.insert(a);
    for (const QString &a : m_fallback->allAccounts())
        names.insert(a);
    QStringList sorted(names.begin(), names.end());
    sorted.sort();
    return sorted;
}

// ---- process-wide store ----

QString appKeychainService()
{
    return QString::fromLatin1(Log::subsystem);
}

namespace {
std::mutex storeMutex;
std::shared_ptr<SecretStore> &storeSlot()
{
    static std::shared_ptr<SecretStore> slot;
    return slot;
}
} // namespace

std::shared_ptr<ResilientSecretStore> makeAppSecretStore()
{
    return std::make_shared<ResilientSecretStore>(std::make_shared<ProtectedKeychain>(appKeychainService()),
                                                  std::make_shared<LoginKeychain>(appKeychainService()));
}

SecretStore &appSecretStore()
{
    std::lock_guard lock(storeMutex);
    auto &slot = storeSlot();
    if (!slot)
        slot = makeAppSecretStore();
    return *slot;
}

void setAppSecretStoreForTesting(std::shared_ptr<SecretStore> store)
{
    std::lock_guard lock(storeMutex);
    storeSlot() = std::move(store);
}

bool storeSecret(SecretStore &store, const std::optional<QString> &secret, const QString &account)
{
    auto r = store.setValue(secret, account);
    if (r && store.lastWriteLastsUntilLogout()) {
        // Stored, but only in the session collection: at logout the key is
        // gone, and a plain success would leave the user surprised later.
        qCWarning(lcSettings).noquote()
            << QStringLiteral("Keychain write for %1 kept in the session collection only").arg(account);
        ToastPresenter::shared().show(QStringLiteral("密钥已保存，但仅保留到注销 · 默认钥匙环不可用，请解锁后重新保存"),
                                      QStringLiteral("exclamationmark.triangle.fill"));
        return true;
    }
    if (r)
        return true;
    qCCritical(lcSettings).noquote() << QStringLiteral("Keychain write failed for %1: %2").arg(account, r.error().description());
    return false;
}

bool storeAppSecret(const std::optional<QString> &secret, const QString &account)
{
    return storeSecret(appSecretStore(), secret, account);
}

// ---- migration ----

SecretMigrationCounts migrateSecrets(SecretStore &source, SecretStore &destination)
{
    return migrateSecrets(source, source.allAccounts(), destination);
}

SecretMigrationCounts migrateSecrets(SecretStore &source, const QStringList &sourceAccounts, SecretStore &destination)
{
    SecretMigrationCounts counts;
    QStringList accounts = sourceAccounts;
    accounts.sort();
    for (const QString &account : accounts) {
        const std::optional<QString> secret = source.value(account);
        if (!secret || secret->isEmpty())
            continue;
        if (destination.value(account) == secret) {
            ++counts.skipped;
        } else if (auto w = destination.setValue(secret, account); !w) {
            ++counts.failed;
            continue;
        } else {
            ++counts.copied;
        }
        if (auto d = source.setValue(std::nullopt, account); !d)
            ++counts.failed;
    }
    return counts;
}

void migrateLoginKeychainAtLaunch()
{
    const QString service = appKeychainService();
    LoginKeychain login(service);
    auto listing = login.listAccounts();
    if (!listing) {
        qCCritical(lcApp).noquote()
            << QStringLiteral("Keychain migration (%1) could not read the login keychain; retrying next launch").arg(service);
        return;
    }
    if (listing.value().isEmpty())
        return;
    ProtectedKeychain protectedStore(service);
    const auto c = migrateSecrets(login, listing.value(), protectedStore);
    qCInfo(lcApp).noquote() << QStringLiteral("Keychain migration (%1): copied %2 skipped %3 failed %4")
                                   .arg(service)
                                   .arg(c.copied)
                                   .arg(c.skipped)
                                   .arg(c.failed);
}
