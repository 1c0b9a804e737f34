#pragma once
// Global shortcuts on X11: key grabs on the root window.
#include "app/HotkeyBackend.h"

#include <QHash>
#include <memory>

class X11HotkeyGrabber;

class X11HotkeyBackend final : public HotkeyBackend
{
public:
    X11HotkeyBackend();
    ~X11HotkeyBackend() override;

    int installHandler() override;
    Registration registerHotkey(const Hotkey &hotkey, quint32 id) override;
    void unregisterHotkey(quint64 ref) override;

private:
    std::unique_ptr<X11HotkeyGrabber> m_grabber;
    QHash<quint32, quint32> m_idForHandle; // grab handle → registration id
};
