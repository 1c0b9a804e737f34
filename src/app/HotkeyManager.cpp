#include "app/HotkeyManager.h"

#include "app/X11HotkeyBackend.h"
#include "core/Log.h"

HotkeyManager &HotkeyManager::shared()
{
    static HotkeyManager *instance = new HotkeyManager(std::make_unique<X11HotkeyBackend>());
    return *instance;
}

HotkeyManager::HotkeyManager(std::unique_ptr<HotkeyBackend> backend, QObject *parent)
    : QObject(parent), m_backend(std::move(backend))
{
    m_backend->onPressed = [this](quint32 id) { handle(id); };
}

HotkeyManager::~HotkeyManager()
{
    m_backend->onPressed = nullptr;
}

void HotkeyManager::installHandlerIfNeeded()
{
    if (m_handlerInstalled)
        return;
    const int status = m_backend->installHandler();
    if (status != 0) {
        qCCritical(lcHotkey, "InstallEventHandler failed, status %d", status);
        return;
    }
    m_handlerInstalled = true;
}

// Identifiers are never handed out twice, refused attempts included. After the
// 32-bit counter runs out it starts again at 1, skipping identifiers in use.
quint32 HotkeyManager::takeID()
{
    quint32 id = m_nextID;
    while (m_entries.contains(id) || id == 0)
        ++id;
    m_nextID = id + 1 == 0 ? 1 : id + 1;
    return id;
}

bool HotkeyManager::registerHotkey(const Hotkey &hotkey, HotkeyAction action, std::function<void()> handler)
{
    const QByteArray name = rawValue(action).toUtf8();
    if (hotkey.isCleared()) {
        unregister(action);
        qCInfo(lcHotkey, "Hotkey cleared for %s", name.constData());
        return true;
    }

    // One combination, one action: a second registration would fire both.
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.action != action && entry.hotkey == hotkey) {
            qCCritical(lcHotkey, "Hotkey %s for %s refused: already used by %s",
                       hotkey.displayString().toUtf8().constData(), name.constData(),
                       rawValue(entry.action).toUtf8().constData());
            return false;
        }
    }

    installHandlerIfNeeded();
    const quint32 id = takeID();
    const HotkeyBackend::Registration registration = m_backend->registerHotkey(hotkey, id);
    if (registration.ref == 0) {
        qCCritical(lcHotkey, "RegisterEventHotKey failed for %s, status %d", name.constData(), registration.status);
        if (const auto kept = registeredHotkey(action))
            qCInfo(lcHotkey, "Keeping %s for %s", kept->displayString().toUtf8().constData(), name.constData());
        return false;
    }

    // The new combination is in place; only now let the old one go.
    unregister(action);
    quint64 ref = registration.ref;
    if (m_suspended) {
        m_backend->unregisterHotkey(ref); // accepted; grabbed again by resumeGrabs()
        ref = 0;
    }
    m_entries.insert(id, Entry{action, hotkey, ref, std::move(handler)});
    qCInfo(lcHotkey, "Registered %s → %s", hotkey.displayString().toUtf8().constData(), name.constData());
    return true;
}

void HotkeyManager::unregister(HotkeyAction action)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->action == action) {
            if (it->ref != 0)
                m_backend->unregisterHotkey(it->ref);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

void HotkeyManager::handle(quint32 hotKeyID)
{
    const auto it = m_entries.constFind(hotKeyID);
    if (it == m_entries.constEnd())
        return;
    // Copy first: the handler may re-register its own action.
    const std::function<void()> handler = it->handler;
    if (handler)
        handler();
}

std::optional<Hotkey> HotkeyManager::registeredHotkey(HotkeyAction action) const
{
    for (const Entry &entry : m_entries)
        if (entry.action == action)
            return entry.hotkey;
    return std::nullopt;
}

void HotkeyManager::suspendGrabs()
{
    if (m_suspended)
        return;
    m_suspended = true;
    for (Entry &entry : m_entries) {
        if (entry.ref != 0)
            m_backend->unregisterHotkey(entry.ref);
        entry.ref = 0;
    }
    qCInfo(lcHotkey) << "Global shortcuts suspended while recording a shortcut";
}

void HotkeyManager::resumeGrabs()
{
    if (!m_suspended)
        return;
    m_suspended = false;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->ref != 0)
            continue;
        const HotkeyBackend::Registration registration = m_backend->registerHotkey(it->hotkey, it.key());
        it->ref = registration.ref;
        if (registration.ref == 0)
            qCCritical(lcHotkey, "Regrabbing %s for %s failed, status %d",
                       it->hotkey.displayString().toUtf8().constData(), rawValue(it->action).toUtf8().constData(),
                       registration.status);
    }
    qCInfo(lcHotkey) << "Global shortcuts resumed";
}
