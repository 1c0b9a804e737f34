/*
 * Turns X key codes into overlay text. A KeystrokeNamer holds an xkbcommon context, keymap and
 * state, built either from RMLVO names or from the X server's core keyboard over a private
 * connection that is closed once the keymap is read. press() samples the effective modifiers
 * before it feeds the key down into the state, then names the key's level-0 keysym through
 * keystrokeText. Each press needs a matching release() so the state stays in step with the
 * keyboard. repeats() combines the keymap's per-key repeat flag with the rate read when the namer
 * was made.
 */
#include "platform/KeystrokeNames.h"

#include "platform/X11Connection.h"

#include <QStringList>

#include <xcb/xcb.h>
// xkb.h names a field "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

// Modifier names come first in fixed order, then the key: Ctrl and Shift held with keysym "a" give
// "Ctrl+Shift+A". A keysym with no printable character still yields the modifiers alone, for
// example "Ctrl", and only an empty list gives no text.
std::optional<QString> keystrokeText(quint32 keysym, KeystrokeModifiers modifiers)
{
    QStringList parts;
    if (modifiers.ctrl)
        parts << QStringLiteral("Ctrl");
    if (modifiers.alt)
        parts << QStringLiteral("Alt");
    if (modifiers.shift)
        parts << QStringLiteral("Shift");
    if (modifiers.super)
        parts << QStringLiteral("Super");
    QString key;
    switch (keysym) {
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter: key = QStringLiteral("↩"); break;
    case XKB_KEY_Tab:
    case XKB_KEY_ISO_Left_Tab: key = QStringLiteral("⇥"); break;
    case XKB_KEY_space: key = QStringLiteral("␣"); break;
    case XKB_KEY_BackSpace: key = QStringLiteral("⌫"); break;
    case XKB_KEY_Escape: key = QStringLiteral("esc"); break;
    case XKB_KEY_Left: key = QStringLiteral("←"); break;
    case XKB_KEY_Right: key = QStringLiteral("→"); break;
    case XKB_KEY_Down: key = QStringLiteral("↓"); break;
    case XKB_KEY_Up: key = QStringLiteral("↑"); break;
    default: {
        // xkb_keysym_to_utf32 gives 0 for a keysym without a character, so the first test drops
        // those together with the control characters below 0x20; DEL is excluded separately.
        const char32_t c = xkb_keysym_to_utf32(keysym);
        if (c >= 0x20 && c != 0x7f)
            key = QString::fromUcs4(&c, 1).toUpper();
    }
    }
    if (!key.isEmpty())
        parts << key;
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QLatin1Char('+'));
}

// Owns one reference to each object and drops them state first, then keymap, then context.
// xkbcommon's unref functions ignore null, so an Impl left half-built by a failed factory is freed
// by this same destructor.
struct KeystrokeNamer::Impl {
    xkb_context *context = nullptr;
    xkb_keymap *keymap = nullptr;
    xkb_state *state = nullptr;
    ~Impl()
    {
        xkb_state_unref(state);
        xkb_keymap_unref(keymap);
        xkb_context_unref(context);
    }
};

namespace {
// Shift_L through Hyper_R is one contiguous block of keysyms covering Shift, Control, the locks,
// Meta, Alt, Super and Hyper. The level-3 and level-5 shifts, Mode_switch and Num_Lock lie outside
// that block and are listed one by one.
bool isModifierKeysym(xkb_keysym_t sym)
{
    return (sym >= XKB_KEY_Shift_L && sym <= XKB_KEY_Hyper_R) || sym == XKB_KEY_ISO_Level3_Shift
           || sym == XKB_KEY_ISO_Level5_Shift || sym == XKB_KEY_Mode_switch || sym == XKB_KEY_Num_Lock;
}
// The keyboard's repeat delay and interval from XKB's controls; none when
// repeating is switched off ("xset r off").
KeystrokeNamer::RepeatRate readRepeatRate(xcb_connection_t *c, int32_t device)
{
    // Starts from the header's defaults, which stay when the reply fails, or when repeating is on
    // but the delay or the interval reads as zero.
    KeystrokeNamer::RepeatRate rate;
    xcb_xkb_get_controls_reply_t *reply =
        xcb_xkb_get_controls_reply(c, xcb_xkb_get_controls(c, xcb_xkb_device_spec_t(device)), nullptr);
    if (!reply)
        return rate;
    // Repeating switched off gives {0, 0}, and repeats() reads an interval of 0 as no key
    // repeating.
    if (!(reply->enabledControls & XCB_XKB_BOOL_CTRL_REPEAT_KEYS))
        rate = {0, 0};
    else if (reply->repeatDelay > 0 && reply->repeatInterval > 0)
        rate = {reply->repeatDelay, reply->repeatInterval};
    free(reply);
    return rate;
}
} // namespace

// Only the layout is set, and the other RMLVO fields stay null so xkbcommon picks its defaults. No
// server is asked, so m_rate keeps the header's defaults. A failure at any step returns null, and
// the Impl frees whatever it already made.
std::unique_ptr<KeystrokeNamer> KeystrokeNamer::fromNames(const char *layout)
{
    auto impl = std::make_unique<Impl>();
    impl->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!impl->context)
        return nullptr;
    xkb_rule_names names{};
    names.layout = layout;
    impl->keymap = xkb_keymap_new_from_names(impl->context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!impl->keymap)
        return nullptr;
    impl->state = xkb_state_new(impl->keymap);
    std::unique_ptr<KeystrokeNamer> namer(new KeystrokeNamer);
    namer->d = std::move(impl);
    return namer;
}

std::unique_ptr<KeystrokeNamer> KeystrokeNamer::fromX11()
{
    xcb_screen_t *screen = nullptr;
    xcb_connection_t *c = platform::openOwnXcbConnection(&screen);
    if (!c)
        return nullptr;
    std::unique_ptr<KeystrokeNamer> namer;
    auto impl = std::make_unique<Impl>();
    impl->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // XKB has to be set up on this connection before any xkb_x11 call can read the device.
    if (impl->context
        && xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                       XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
        const int32_t device = xkb_x11_get_core_keyboard_device_id(c);
        // A negative id means no core keyboard was found. The keymap then stays null and no namer
        // is made.
        if (device >= 0)
            impl->keymap = xkb_x11_keymap_new_from_device(impl->context, c, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (impl->keymap) {
            // Starts from no modifier held; the raw events keep it current.
            impl->state = xkb_state_new(impl->keymap);
            namer.reset(new KeystrokeNamer);
            namer->d = std::move(impl);
            // Read before the connection is closed below; the keymap itself needs no connection
            // once it is built.
            namer->m_rate = readRepeatRate(c, device);
        }
    }
    xcb_disconnect(c);
    return namer;
}

KeystrokeNamer::~KeystrokeNamer() = default;

std::optional<QString> KeystrokeNamer::press(quint32 keycode)
{
    KeystrokeModifiers mods;
    auto active = [this](const char *name) {
        return xkb_state_mod_name_is_active(d->state, name, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    mods.ctrl = active(XKB_MOD_NAME_CTRL);
    mods.alt = active(XKB_MOD_NAME_ALT);
    mods.shift = active(XKB_MOD_NAME_SHIFT);
    mods.super = active(XKB_MOD_NAME_LOGO);
    const xkb_layout_index_t layout = xkb_state_key_get_layout(d->state, keycode);
    const xkb_keysym_t *syms = nullptr;
    // Level 0 of the key's current layout is used whatever modifiers are held. Shift+a therefore
    // shows "A" through toUpper rather than through the shifted keysym, and Shift+1 shows "1", not
    // "!".
    const int count = layout == XKB_LAYOUT_INVALID
                          ? 0
                          : xkb_keymap_key_get_syms_by_level(d->keymap, keycode, layout, 0, &syms);
    const xkb_keysym_t sym = count > 0 ? syms[0] : XKB_KEY_NoSymbol;
    // Done after the modifiers are sampled, so pressing Shift alone does not see its own Shift
    // and, being a modifier keysym, gives no text. The state is updated for every key, so later
    // presses see the modifiers and locks in effect.
    xkb_state_update_key(d->state, keycode, XKB_KEY_DOWN);
    if (isModifierKeysym(sym))
        return std::nullopt;
    return keystrokeText(sym, mods);
}

void KeystrokeNamer::release(quint32 keycode)
{
    xkb_state_update_key(d->state, keycode, XKB_KEY_UP);
}

bool KeystrokeNamer::repeats(quint32 keycode) const
{
    // An interval of 0, set when XKB's repeat control is off, stops every key from repeating;
    // otherwise the keymap's per-key flag decides.
    return m_rate.intervalMs > 0 && xkb_keymap_key_repeats(d->keymap, keycode) == 1;
}
