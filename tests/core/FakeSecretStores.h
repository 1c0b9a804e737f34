#pragma once
// Secret stores for tests: an in-memory store whose writes and deletes can be
// refused, to exercise the fallback and migration paths.
#include "core/SecretStore.h"

class ControllableSecretStore : public InMemorySecretStore {
public:
    bool refuseWrites = false;  // non-empty values
    bool refuseDeletes = false; // absent or empty values
    qint32 status = -34018;
    int writes = 0;
    int deletes = 0;
    mutable int reads = 0;

    std::optional<QString> value(const QString &account) const override
    {
        ++reads;
        return InMemorySecretStore::value(account);
    }

    Expected<void, SecretStoreError> setValue(const std::optional<QString> &secret, const QString &account) override
    {
        const bool isDelete = !secret || secret->isEmpty();
        (isDelete ? deletes : writes)++;
        if ((isDelete && refuseDeletes) || (!isDelete && refuseWrites))
            return unexpected(SecretStoreError{status});
        return InMemorySecretStore::setValue(secret, account);
    }
    // Puts a value in place without counting or refusing.
    void seed(const QString &account, const QString &value) { InMemorySecretStore::setValue(value, account); }
};
