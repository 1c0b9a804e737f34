#pragma once
// A small client of the freedesktop Secret Service (gnome-keyring, KWallet)
// over libsecret. Items use the schema "com.quorvel.Quorvel" with the
// attributes "service" and "account", in one of two collections: the default
// (persistent) one or the session one (memory only).
//
// Every call runs libsecret's asynchronous API on a private GLib main context
// with a GCancellable and a deadline: a locked keyring whose unlock prompt is
// never answered, or a service that does not reply, ends in a timeout error
// instead of hanging the app. The calls never touch Qt's event loop, so they
// are safe from any thread.
#include <QString>
#include <QStringList>
#include <optional>

namespace Keyring {

enum class Collection { defaultCollection, session };

struct Error {
    enum class Kind {
        notFound,       // no such item (lookups), nothing to delete
        unavailable,    // no session bus, or nothing provides org.freedesktop.secrets
        locked,         // the collection is locked, or a prompt was dismissed
        timedOut,       // no answer before the deadline (e.g. an unanswered prompt)
        failed,         // any other error of the service
    };
    Kind kind = Kind::failed;
    QString message; // for logs; never holds a secret
};

template <typename T>
struct Result {
    std::optional<T> value;
    std::optional<Error> error;
    bool ok() const { return !error.has_value(); }
};

inline constexpr int defaultTimeoutMs = 5000;

// The secret of (service, account) in the collection. A missing item is
// value == nothing with no error.
Result<QString> lookup(Collection collection, const QString &service, const QString &account,
                       int timeoutMs = defaultTimeoutMs);
// Stores (replaces) the secret; the label shown by keyring managers is
// "Quorvel: <account>".
Result<bool> store(Collection collection, const QString &service, const QString &account, const QString &secret,
                   int timeoutMs = defaultTimeoutMs);
// Deletes every item of (service, account) in the collection. value is true
// when something was deleted; deleting nothing is no error.
Result<bool> clear(Collection collection, const QString &service, const QString &account,
                   int timeoutMs = defaultTimeoutMs);
// The accounts of the service's items in the collection, sorted, each once.
Result<QStringList> listAccounts(Collection collection, const QString &service, int timeoutMs = defaultTimeoutMs);

} // namespace Keyring
