#include "platform/X11HotkeyGrabber.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <memory>
#include <utility>

namespace {

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using CPtr = std::unique_ptr<T, FreeDeleter>;

struct KeySymbols
{
    explicit KeySymbols(xcb_connection_t *c) : syms(xcb_key_symbols_alloc(c)) {}
    ~KeySymbols() { xcb_key_symbols_free(syms); }
    xcb_key_symbols_t *syms;
};

xcb_window_t defaultRoot(xcb_connection_t *c)
{
    int screenNumber = 0;
    const QByteArray display = qgetenv("DISPLAY");
    char *host = nullptr;
    int displayNumber = 0;
    if (!display.isEmpty() && xcb_parse_display(display.constData(), &host, &displayNumber, &screenNumber))
        std::free(host);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem && i < screenNumber; ++i)
        xcb_screen_next(&it);
    return it.rem ? it.data->root : 0;
}

} // namespace

X11HotkeyGrabber::X11HotkeyGrabber(QObject *parent) : QObject(parent)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    m_connection = x11->connection();
    m_root = defaultRoot(m_connection);
    readModifierMapping();
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotkeyGrabber::~X11HotkeyGrabber()
{
    if (!m_connection)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    const auto handles = m_grabs.keys();
    for (quint32 handle : handles)
        ungrab(handle);
    xcb_flush(m_connection);
}

// Alt, Super and Num Lock sit on whichever ModN the keyboard map says; read it
// rather than assume Mod1/Mod4/Mod2.
void X11HotkeyGrabber::readModifierMapping()
{
    m_altMask = XCB_MOD_MASK_1;
    m_superMask = XCB_MOD_MASK_4;
    m_numLockMask = XCB_MOD_MASK_2;
    CPtr<xcb_get_modifier_mapping_reply_t> reply(
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr));
    if (!reply)
        return;
    KeySymbols symbols(m_connection);
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply.get());
    const int perModifier = reply->keycodes_per_modifier;
    quint16 alt = 0, super = 0, numLock = 0;
    for (int mod = 3; mod < 8; ++mod) { // Mod1..Mod5
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = codes[mod * perModifier + i];
            if (code == 0)
                continue;
            const xcb_keysym_t sym = xcb_key_symbols_get_keysym(symbols.syms, code, 0);
            const quint16 bit = quint16(1u << mod);
            if (sym == XK_Alt_L || sym == XK_Alt_R)
                alt |= bit;
            else if (sym == XK_Super_L || sym == XK_Super_R)
                super |= bit;
            else if (sym == XK_Num_Lock)
                numLock |= bit;
        }
    }
    if (alt)
        m_altMask = alt & -alt; // lowest bit is enough: X matches the whole mask
    if (super)
        m_superMask = super & -super;
    if (numLock)
        m_numLockMask = numLock & -numLock;
}

quint16 X11HotkeyGrabber::xMask(Modifiers modifiers) const
{
    quint16 mask = 0;
    if (modifiers & Shift)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Control)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Alt)
        mask |= m_altMask;
    if (modifiers & Super)
        mask |= m_superMask;
    return mask;
}

QList<quint16> X11HotkeyGrabber::lockVariants() const
{
    QList<quint16> variants{0, XCB_MOD_MASK_LOCK};
    if (m_numLockMask)
        variants << m_numLockMask << quint16(m_numLockMask | XCB_MOD_MASK_LOCK);
    return variants;
}

QList<quint8> X11HotkeyGrabber::keycodesFor(quint32 keysym) const
{
    QList<quint8> keycodes;
    KeySymbols symbols(m_connection);
    CPtr<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols.syms, keysym));
    for (const xcb_keycode_t *kc = codes.get(); kc && *kc != XCB_NO_SYMBOL; ++kc)
        if (!keycodes.contains(*kc))
            keycodes << *kc;
    return keycodes;
}

// Grabs every keycode with every lock variant; the first X error, or 0.
int X11HotkeyGrabber::grabKeys(const QList<quint8> &keycodes, quint16 mask)
{
    QList<xcb_void_cookie_t> cookies;
    for (quint8 kc : keycodes)
        for (quint16 variant : lockVariants())
            cookies << xcb_grab_key_checked(m_connection, 1, m_root, mask | variant, kc, XCB_GRAB_MODE_ASYNC,
                                            XCB_GRAB_MODE_ASYNC);
    int firstError = 0;
    for (const xcb_void_cookie_t &cookie : cookies) {
        CPtr<xcb_generic_error_t> error(xcb_request_check(m_connection, cookie));
        if (error && !firstError)
            firstError = error->error_code;
    }
    return firstError;
}

X11HotkeyGrabber::Result X11HotkeyGrabber::grab(quint32 keysym, Modifiers modifiers)
{
    Result result;
    if (!m_connection) {
        result.status = -1;
        return result;
    }
    const QList<quint8> keycodes = keycodesFor(keysym);
    if (keycodes.isEmpty()) {
        result.status = -2; // the keyboard has no key for this symbol
        return result;
    }

    const quint16 mask = xMask(modifiers);
    if (const int firstError = grabKeys(keycodes, mask)) {
        // All or nothing: release the variants that did succeed.
        ungrabKeys(keycodes, mask);
        xcb_flush(m_connection);
        result.status = firstError;
        return result;
    }

    quint32 handle = m_nextHandle++;
    if (m_nextHandle == 0)
        m_nextHandle = 1;
    Grab grab;
    grab.keycodes = keycodes;
    grab.mask = mask;
    grab.keysym = keysym;
    grab.modifiers = modifiers;
    m_grabs.insert(handle, grab);
    result.handle = handle;
    return result;
}

void X11HotkeyGrabber::regrabAll()
{
    m_regrabQueued = false;
    if (!m_connection)
        return;
    // Release with the old map (masks and keycodes as they were grabbed)...
    const QHash<quint32, Grab> old = std::exchange(m_grabs, {});
    for (const Grab &grab : old)
        for (quint8 kc : grab.keycodes)
            for (quint16 variant : lockVariants())
                xcb_ungrab_key(m_connection, kc, m_root, grab.mask | variant);
    // ...then grab again with the new one.
    readModifierMapping();
    for (auto it = old.cbegin(); it != old.cend(); ++it) {
        Grab grab = *it;
        grab.keycodes = keycodesFor(grab.keysym);
        grab.mask = xMask(grab.modifiers);
        grab.down = false;
        if (const int error = grab.keycodes.isEmpty() ? -2 : grabKeys(grab.keycodes, grab.mask))
            qWarning("Global shortcut lost after a keyboard change (status %d)", error);
        m_grabs.insert(it.key(), grab);
    }
    xcb_flush(m_connection);
}

void X11HotkeyGrabber::ungrabKeys(const QList<quint8> &keycodes, quint16 mask)
{
    for (quint8 kc : keycodes) {
        // Two registrations may share a combination; keep it while another uses it.
        bool stillUsed = false;
        for (const Grab &other : std::as_const(m_grabs))
            if (other.mask == mask && other.keycodes.contains(kc))
                stillUsed = true;
        if (stillUsed)
            continue;
        for (quint16 variant : lockVariants())
            xcb_ungrab_key(m_connection, kc, m_root, mask | variant);
    }
}

void X11HotkeyGrabber::ungrab(quint32 handle)
{
    auto it = m_grabs.find(handle);
    if (it == m_grabs.end())
        return;
    const Grab grab = *it;
    m_grabs.erase(it);
    if (m_connection) {
        ungrabKeys(grab.keycodes, grab.mask);
        xcb_flush(m_connection);
    }
}

bool X11HotkeyGrabber::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || m_grabs.isEmpty())
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    const quint8 type = event->response_type & ~0x80;
    if (type == XCB_MAPPING_NOTIFY) {
        // A layout switch sends several of these in a row: regrab once, after
        // them. Qt sees the event too (it refreshes its own key map).
        if (!m_regrabQueued) {
            m_regrabQueued = true;
            QMetaObject::invokeMethod(this, &X11HotkeyGrabber::regrabAll, Qt::QueuedConnection);
        }
        return false;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
    // Our grabs are on the root window; a key event for one of our own
    // windows belongs to that window, even when its key is also grabbed.
    const bool onRoot = key->event == m_root;
    const quint16 state = key->state & 0xff & ~(XCB_MOD_MASK_LOCK | m_numLockMask);

    if (type == XCB_KEY_RELEASE) {
        // The release ends our press wherever it arrives: a window of ours
        // that took the keyboard meanwhile (the overlay) gets it instead of
        // the root. Only a release on the root is ours to take.
        bool ended = false;
        for (Grab &grab : m_grabs)
            if (grab.down && grab.keycodes.contains(key->detail)) {
                grab.down = false;
                ended = true;
            }
        if (ended) {
            m_lastReleaseTime = key->time;
            m_lastReleaseKeycode = key->detail;
        }
        return ended && onRoot;
    }
    if (!onRoot)
        return false;

    QList<quint32> hits;
    bool matched = false;
    for (auto it = m_grabs.begin(); it != m_grabs.end(); ++it) {
        if (it->mask != state || !it->keycodes.contains(key->detail))
            continue;
        matched = true;
        // Auto-repeat: either a press while the key is still down (detectable
        // auto-repeat), or a release/press pair sharing one timestamp. A
        // release we never saw (it went to another program) must not make
        // the next real press look like a repeat: repeats follow each other
        // within the keyboard's repeat delay, well under a second.
        const bool stillDown = it->down && key->time - it->lastPressTime < 1000;
        const bool repeat = stillDown || (key->time == m_lastReleaseTime && key->detail == m_lastReleaseKeycode);
        it->down = true;
        it->lastPressTime = key->time;
        if (!repeat)
            hits << it.key();
    }
    for (quint32 handle : hits)
        emit pressed(handle);
    return matched;
}
