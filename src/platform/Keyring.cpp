#include "Keyring.h"

#include <QSet>

// glib's headers use `signals` as an identifier, which Qt defines as a macro.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

namespace Keyring {
namespace {

const SecretSchema *schema()
{
    static const SecretSchema s = {
        "com.quorvel.Quorvel",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &s;
}

const char *aliasOf(Collection c)
{
    return c == Collection::session ? SECRET_COLLECTION_SESSION : SECRET_COLLECTION_DEFAULT;
}

// One blocking operation made of asynchronous libsecret steps. The steps run
// on a private main context (so Qt's loop is never re-entered and any thread
// may call), and a deadline cancels whatever is still waiting, be it a reply
// or an unlock prompt nobody answers.
class Call {
public:
    explicit Call(int timeoutMs)
        : m_context(g_main_context_new()), m_cancellable(g_cancellable_new()),
          m_deadline(g_get_monotonic_time() + gint64(timeoutMs) * 1000)
    {
        g_main_context_push_thread_default(m_context);
        // Wakes the context regularly so the deadline is noticed even when
        // nothing else happens.
        m_ticker = g_timeout_source_new(50);
        g_source_set_callback(m_ticker, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
        g_source_attach(m_ticker, m_context);
    }
    ~Call()
    {
        g_source_destroy(m_ticker);
        g_source_unref(m_ticker);
        // GLib finishes a step's clean-up (GTask completions, proxy signal
        // subscriptions) in sources attached to this context; dropping it with
        // those still queued leaks them, so let them run first.
        for (int i = 0; i < 100 && g_main_context_pending(m_context); ++i)
            g_main_context_iteration(m_context, FALSE);
        g_main_context_pop_thread_default(m_context);
        g_object_unref(m_cancellable);
        g_main_context_unref(m_context);
    }
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;

    GCancellable *cancellable() const { return m_cancellable; }
    bool timedOut() const { return m_timedOut; }

    // Starts one step through `start(callback, userData)` and waits for it.
    // Returns its result (owned by the caller), or nullptr when the step did
    // not even finish after being cancelled (then abandoned).
    template <typename Start>
    GAsyncResult *run(Start &&start)
    {
        auto *slot = new Slot;
        start(&Call::onReady, slot);
        const gint64 abandonAt = m_deadline + 2 * G_USEC_PER_SEC;
        while (!slot->result) {
            const gint64 now = g_get_monotonic_time();
            if (now >= m_deadline && !g_cancellable_is_cancelled(m_cancellable)) {
                m_timedOut = true;
                g_cancellable_cancel(m_cancellable);
            }
            if (now >= abandonAt) {
                // The step never reported back. Its callback could only run
                // from this context, which nobody will iterate again, so the
                // slot is left behind rather than freed under it.
                m_timedOut = true;
                return nullptr;
            }
            g_main_context_iteration(m_context, TRUE);
        }
        GAsyncResult *result = slot->result;
        delete slot;
        return result;
    }

private:
    struct Slot {
        GAsyncResult *result = nullptr;
    };
    static void onReady(GObject *, GAsyncResult *result, gpointer data)
    {
        static_cast<Slot *>(data)->result = G_ASYNC_RESULT(g_object_ref(result));
    }

    GMainContext *m_context;
    GCancellable *m_cancellable;
    GSource *m_ticker = nullptr;
    gint64 m_deadline;
    bool m_timedOut = false;
};

Error toError(const GError *e, const Call &call)
{
    const QString message = e ? QString::fromUtf8(e->message) : QStringLiteral("no reply");
    if (call.timedOut())
        return {Error::Kind::timedOut, QStringLiteral("no answer from the Secret Service in time")};
    if (!e)
        return {Error::Kind::failed, message};
    if (e->domain == SECRET_ERROR) {
        if (e->code == SECRET_ERROR_IS_LOCKED)
            return {Error::Kind::locked, message};
        if (e->code == SECRET_ERROR_NO_SUCH_OBJECT)
            return {Error::Kind::unavailable, message};
        return {Error::Kind::failed, message};
    }
    if (e->domain == G_IO_ERROR && e->code == G_IO_ERROR_CANCELLED)
        return {Error::Kind::locked, message}; // a prompt the user dismissed
    if (e->domain == G_DBUS_ERROR) {
        switch (e->code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        case G_DBUS_ERROR_UNKNOWN_OBJECT:
        case G_DBUS_ERROR_NOT_SUPPORTED:
            return {Error::Kind::unavailable, message};
        default:
            return {Error::Kind::failed, message};
        }
    }
    // No session bus at all (autolaunch refused, dbus-launch missing).
    if (e->domain == G_IO_ERROR || e->domain == G_SPAWN_ERROR)
        return {Error::Kind::unavailable, message};
    return {Error::Kind::failed, message};
}

template <typename T>
Result<T> failure(GError *e, const Call &call)
{
    Result<T> r;
    r.error = toError(e, call);
    if (e)
        g_error_free(e);
    return r;
}

GHashTable *attributes(const QString &service, const QString *account)
{
    GHashTable *table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(table, g_strdup("service"), g_strdup(service.toUtf8().constData()));
    if (account)
        g_hash_table_insert(table, g_strdup("account"), g_strdup(account->toUtf8().constData()));
    return table;
}

// The service connection and the collection behind the alias. *collection
// stays null when the alias names no collection (no error).
bool openCollection(Call &call, Collection which, SecretCollection **collection, GError **error)
{
    *collection = nullptr;
    GAsyncResult *res = call.run([&](GAsyncReadyCallback cb, gpointer data) {
        secret_service_get(SECRET_SERVICE_OPEN_SESSION, call.cancellable(), cb, data);
    });
    if (!res)
        return false;
    SecretService *service = secret_service_get_finish(res, error);
    g_object_unref(res);
    if (!service)
        return false;
    res = call.run([&](GAsyncReadyCallback cb, gpointer data) {
        secret_collection_for_alias(service, aliasOf(which), SECRET_COLLECTION_NONE, call.cancellable(), cb, data);
    });
    if (!res) {
        g_object_unref(service);
        return false;
    }
    *collection = secret_collection_for_alias_finish(res, error);
    g_object_unref(res);
    g_object_unref(service);
    return *error == nullptr;
}

// The items of (service[, account]) in the collection. Owned list of owned items.
bool searchItems(Call &call, SecretCollection *collection, GHashTable *attrs, bool loadSecrets, GList **items,
                 GError **error)
{
    const int flags = SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | (loadSecrets ? SECRET_SEARCH_LOAD_SECRETS : 0);
    GAsyncResult *res = call.run([&](GAsyncReadyCallback cb, gpointer data) {
        secret_collection_search(collection, schema(), attrs, SecretSearchFlags(flags), call.cancellable(), cb, data);
    });
    if (!res)
        return false;
    *items = secret_collection_search_finish(collection, res, error);
    g_object_unref(res);
    return *error == nullptr;
}

void freeItems(GList *items) { g_list_free_full(items, g_object_unref); }

} // namespace

Result<QString> lookup(Collection collection, const QString &service, const QString &account, int timeoutMs)
{
    Call call(timeoutMs);
    GError *error = nullptr;
    SecretCollection *coll = nullptr;
    if (!openCollection(call, collection, &coll, &error))
        return failure<QString>(error, call);
    if (!coll)
        return {}; // no such collection: nothing stored there
    GHashTable *attrs = attributes(service, &account);
    GList *items = nullptr;
    const bool ok = searchItems(call, coll, attrs, true, &items, &error);
    g_hash_table_unref(attrs);
    g_object_unref(coll);
    if (!ok)
        return failure<QString>(error, call);

    Result<QString> r;
    for (GList *l = items; l && !r.value; l = l->next) {
        SecretValue *value = secret_item_get_secret(SECRET_ITEM(l->data));
        if (!value)
            continue;
        if (const gchar *text = secret_value_get_text(value)) // null when not UTF-8
            r.value = QString::fromUtf8(text);
        secret_value_unref(value);
    }
    freeItems(items);
    return r;
}

Result<bool> store(Collection collection, const QString &service, const QString &account, const QString &secret,
                   int timeoutMs)
{
    Call call(timeoutMs);
    GError *error = nullptr;
    GHashTable *attrs = attributes(service, &account);
    const QByteArray label = QStringLiteral("Quorvel: %1").arg(account).toUtf8();
    QByteArray password = secret.toUtf8();
    GAsyncResult *res = call.run([&](GAsyncReadyCallback cb, gpointer data) {
        secret_password_storev(schema(), attrs, aliasOf(collection), label.constData(), password.constData(),
                               call.cancellable(), cb, data);
    });
    g_hash_table_unref(attrs);
    password.fill('\0');
    if (!res)
        return failure<bool>(nullptr, call);
    const gboolean ok = secret_password_store_finish(res, &error);
    g_object_unref(res);
    if (!ok)
        return failure<bool>(error, call);
    Result<bool> r;
    r.value = true;
    return r;
}

Result<bool> clear(Collection collection, const QString &service, const QString &account, int timeoutMs)
{
    Call call(timeoutMs);
    GError *error = nullptr;
    SecretCollection *coll = nullptr;
    if (!openCollection(call, collection, &coll, &error))
        return failure<bool>(error, call);
    Result<bool> r;
    r.value = false;
    if (!coll)
        return r;
    GHashTable *attrs = attributes(service, &account);
    GList *items = nullptr;
    const bool ok = searchItems(call, coll, attrs, false, &items, &error);
    g_hash_table_unref(attrs);
    g_object_unref(coll);
    if (!ok)
        return failure<bool>(error, call);
    for (GList *l = items; l; l = l->next) {
        GAsyncResult *res = call.run([&](GAsyncReadyCallback cb, gpointer data) {
            secret_item_delete(SECRET_ITEM(l->data), call.cancellable(), cb, data);
        });
        if (!res) {
            freeItems(items);
            return failure<bool>(nullptr, call);
        }
        const gboolean deleted = secret_item_delete_finish(SECRET_ITEM(l->data), res, &error);
        g_object_unref(res);
        if (!deleted) {
            freeItems(items);
            return failure<bool>(error, call);
        }
        r.value = true;
    }
    freeItems(items);
    return r;
}

Result<QStringList> listAccounts(Collection collection, const QString &service, int timeoutMs)
{
    Call call(timeoutMs);
    GError *error = nullptr;
    SecretCollection *coll = nullptr;
    if (!openCollection(call, collection, &coll, &error))
        return failure<QStringList>(error, call);
    Result<QStringList> r;
    r.value = QStringList();
    if (!coll)
        return r;
    GHashTable *attrs = attributes(service, nullptr);
    GList *items = nullptr;
    const bool ok = searchItems(call, coll, attrs, false, &items, &error);
    g_hash_table_unref(attrs);
    g_object_unref(coll);
    if (!ok)
        return failure<QStringList>(error, call);
    QSet<QString> names;
    for (GList *l = items; l; l = l->next) {
        GHashTable *itemAttrs = secret_item_get_attributes(SECRET_ITEM(l->data));
        if (!itemAttrs)
            continue;
        if (const auto *account = static_cast<const gchar *>(g_hash_table_lookup(itemAttrs, "account")))
            names.insert(QString::fromUtf8(account));
        g_hash_table_unref(itemAttrs);
    }
    freeItems(items);
    QStringList sorted(names.begin(), names.end());
    sorted.sort();
    r.value = sorted;
    return r;
}

} // namespace Keyring
