#pragma once
// What HotkeyManager needs of the desktop's global-shortcut service: install a
// press handler once, register a combination under an identifier, unregister.
#include "core/Hotkey.h"

#include <QtGlobal>
#include <functional>

class HotkeyBackend
{
public:
    virtual ~HotkeyBackend() = default;

    // 0 on success, else a status for the log.
    virtual int installHandler() = 0;

    struct Registration
    {
        quint64 ref = 0; // non-zero when the system accepted the combination
        int status = 0;  // why it did not (0 when only the reference is missing)
    };
    virtual Registration registerHotkey(const Hotkey &hotkey, quint32 id) = 0;
    virtual void unregisterHotkey(quint64 ref) = 0;

    // Set by HotkeyManager: called on the GUI thread with the identifier of a
    // pressed registration.
    std::function<void(quint32 id)> onPressed;
};
