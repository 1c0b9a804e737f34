#pragma once
// Registers the global shortcuts with the desktop and calls an action's
// handler when its shortcut is pressed. Knows nothing of settings or of what
// an action does.
//
// Registering keeps the action's working shortcut until the new one has been
// accepted: a refused combination leaves the old one in place and the caller is
// told (registerHotkey returns false).
#include "app/HotkeyBackend.h"
#include "core/Hotkey.h"

#include <QMap>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class HotkeyManager : public QObject
{
    Q_OBJECT
public:
    // The process-wide manager, over the X11 backend.
    static HotkeyManager &shared();
    // A manager over a given backend (tests).
    explicit HotkeyManager(std::unique_ptr<HotkeyBackend> backend, QObject *parent = nullptr);
    ~HotkeyManager() override;

    struct Entry
    {
        HotkeyAction action;
        Hotkey hotkey;
        quint64 ref = 0;
        std::function<void()> handler;
    };

    // Makes `hotkey` the action's shortcut. A cleared hotkey removes the
    // action's registration. Returns false when the desktop refused the
    // combination or another action already has it; the action then keeps
    // the shortcut it had.
    bool registerHotkey(const Hotkey &hotkey, HotkeyAction action, std::function<void()> handler);
    // Removes every registration of the action.
    void unregister(HotkeyAction action);
    // Runs the handler of the registration with this identifier, if any.
    void handle(quint32 hotKeyID);

    // The shortcut registered for the action, if any.
    std::optional<Hotkey> registeredHotkey(HotkeyAction action) const;
    const QMap<quint32, Entry> &entries() const { return m_entries; }
    quint32 nextID() const { return m_nextID; }

    // While the shortcut recorder is armed every grab is let go (the entries
    // stay), so the combination the user presses reaches the recorder instead
    // of firing its action. resumeGrabs() grabs them all again. Registering
    // while suspended still asks the desktop (so a refusal is still reported)
    // but lets the grab go until the resume.
    void suspendGrabs();
    void resumeGrabs();
    bool grabsSuspended() const { return m_suspended; }

private:
    void installHandlerIfNeeded();
    quint32 takeID();

    std::unique_ptr<HotkeyBackend> m_backend;
    QMap<quint32, Entry> m_entries;
    bool m_handlerInstalled = false;
    quint32 m_nextID = 1;
    bool m_suspended = false;
};
