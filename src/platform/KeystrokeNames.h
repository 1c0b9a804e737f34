#pragma once
// Names of key presses for the keystroke overlay of a recording: modifiers by
// their Linux names in the order Ctrl, Alt, Shift, Super, joined to the key
// with "+", e.g. "Ctrl+Shift+A", "Super+↩". The key is named from its
// unshifted (level 0) keysym: a few special keys by symbol, others by their
// character in upper case; keys without a character (F1, Home) add nothing.
// A lone modifier key gives no text.
//
// The text is shown on screen only; it is never logged or stored.
#include <QString>

#include <memory>
#include <optional>

struct KeystrokeModifiers {
    bool ctrl = false, alt = false, shift = false, super = false;
};

// The text of one press of the key whose level-0 keysym is `keysym`.
std::optional<QString> keystrokeText(quint32 keysym, KeystrokeModifiers modifiers);

// An xkbcommon keyboard state fed by the raw presses and releases of the
// desktop (raw events carry no modifier state of their own).
class KeystrokeNamer
{
public:
    // The keymap of the X server's core keyboard, read over a connection of
    // our own; nothing when there is no X11 or no XKB.
    static std::unique_ptr<KeystrokeNamer> fromX11();
    // A keymap by RMLVO names (tests): e.g. layout "us".
    static std::unique_ptr<KeystrokeNamer> fromNames(const char *layout);
    ~KeystrokeNamer();

    // Feeds one press (the X key code) and gives its text, if any.
    std::optional<QString> press(quint32 keycode);
    void release(quint32 keycode);

    // Whether the keyboard repeats this key while it is held (letters do,
    // modifiers do not). The desktop's raw key events carry no repeats, so
    // the overlay makes them itself at the keyboard's rate.
    bool repeats(quint32 keycode) const;
    // The keyboard's repeat: first after delayMs, then every intervalMs;
    // 0 when the keyboard repeats nothing. The X server's default (660 ms,
    // 25 per second) for a map made from names.
    struct RepeatRate {
        int delayMs = 660;
        int intervalMs = 40;
    };
    RepeatRate repeatRate() const { return m_rate; }

private:
    KeystrokeNamer() = default;
    RepeatRate m_rate;
    struct Impl;
    std::unique_ptr<Impl> d;
};
