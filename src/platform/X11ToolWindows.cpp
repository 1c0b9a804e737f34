#include "platform/X11ToolWindows.h"

#include <QCursor>
#include <QGuiApplication>
#include <QWindow>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <memory>

namespace X11ToolWindows {
namespace {

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using CPtr = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t *connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    CPtr<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t rootOf(xcb_connection_t *c, xcb_window_t window)
{
    CPtr<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    return geometry ? geometry->root : xcb_window_t(XCB_WINDOW_NONE);
}

xcb_key_symbols_t *keySymbols(xcb_connection_t *c)
{
    static xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(c);
    return symbols;
}

// The modifier bit that Alt sits on, from the keyboard's modifier mapping.
quint16 altMask(xcb_connection_t *c)
{
    static const quint16 mask = [c]() -> quint16 {
        CPtr<xcb_get_modifier_mapping_reply_t> reply(
            xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
        if (!reply)
            return XCB_MOD_MASK_1;
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply.get());
        const int perModifier = reply->keycodes_per_modifier;
        quint16 alt = 0;
        for (int mod = 3; mod < 8; ++mod) // Mod1..Mod5
            for (int i = 0; i < perModifier; ++i) {
                const xcb_keycode_t code = codes[mod * perModifier + i];
                if (code == 0)
                    continue;
                const xcb_keysym_t sym = xcb_key_symbols_get_keysym(keySymbols(c), code, 0);
                if (sym == XK_Alt_L || sym == XK_Alt_R)
                    alt |= quint16(1u << mod);
            }
        return alt ? alt : quint16(XCB_MOD_MASK_1);
    }();
    return mask;
}

} // namespace

void makeFixedSize(QWindow *window)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return;
    // The Motif hints: flags, functions, decorations, input mode, status.
    enum : quint32 { functionsFlag = 1, decorationsFlag = 2 };
    enum : quint32 { funcMove = 4, funcClose = 32 };
    enum : quint32 { decorBorder = 2, decorTitle = 8, decorMenu = 16 };
    const quint32 hints[5] = {functionsFlag | decorationsFlag, funcMove | funcClose, decorBorder | decorTitle | decorMenu,
                              0, 0};
    const xcb_atom_t motif = atom(c, "_MOTIF_WM_HINTS");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), motif, motif, 32, 5, hints);
    xcb_flush(c);
}

void makeSticky(QWindow *window)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return;
    const xcb_window_t id = xcb_window_t(window->winId());
    const xcb_atom_t desktop = atom(c, "_NET_WM_DESKTOP");
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t sticky = atom(c, "_NET_WM_STATE_STICKY");
    const quint32 all = 0xFFFFFFFFu;
    if (!window->isVisible()) {
        // Read by the window manager when it maps the window; Qt adds its own
        // states to _NET_WM_STATE at map time and keeps ours.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &all);
        xcb_change_property(c, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &sticky);
    } else {
        const xcb_window_t root = rootOf(c, id);
        auto send = [&](xcb_atom_t type, quint32 d0, quint32 d1) {
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = id;
            event.type = type;
            event.data.data32[0] = d0;
            event.data.data32[1] = d1;
            event.data.data32[3] = 1; // source: a normal application
            xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                           reinterpret_cast<const char *>(&event));
        };
        send(desktop, all, 0);
        send(state, 1 /* add */, sticky);
    }
    xcb_flush(c);
}

std::optional<PointerState> queryPointer()
{
    xcb_connection_t *c = connection();
    if (!c)
        return std::nullopt;
    const xcb_setup_t *setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    if (!it.rem)
        return std::nullopt;
    CPtr<xcb_query_pointer_reply_t> reply(xcb_query_pointer_reply(c, xcb_query_pointer(c, it.data->root), nullptr));
    if (!reply)
        return std::nullopt;
    PointerState state;
    // Qt's own mapping from device to logical coordinates (one more round trip).
    state.position = QCursor::pos();
    state.altHeld = (reply->mask & altMask(c)) != 0;
    return state;
}

std::optional<quint32> unshiftedKeysym(quint32 keycode)
{
    xcb_connection_t *c = connection();
    if (!c || keycode == 0 || keycode > 255)
        return std::nullopt;
    const xcb_keysym_t sym = xcb_key_symbols_get_keysym(keySymbols(c), xcb_keycode_t(keycode), 0);
    if (sym == XCB_NO_SYMBOL)
        return std::nullopt;
    return quint32(sym);
}

} // namespace X11ToolWindows
