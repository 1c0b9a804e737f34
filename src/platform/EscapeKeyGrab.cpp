#include "EscapeKeyGrab.h"

#include <QGuiApplication>
#include <QLoggingCategory>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <X11/keysym.h>

Q_LOGGING_CATEGORY(lcEscapeGrab, "com.quorvel.Quorvel.EscapeGrab")

namespace {

xcb_connection_t *qtConnection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Caps Lock and Num Lock must not defeat the grab.
constexpr quint16 lockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

} // namespace

EscapeKeyGrab::EscapeKeyGrab(QObject *parent) : QObject(parent)
{
    xcb_connection_t *c = qtConnection();
    if (!c)
        return;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return;
    m_root = screen->root;
    xcb_key_symbols_t *syms = xcb_key_symbols_alloc(c);
    if (!syms)
        return;
    if (xcb_keycode_t *codes = xcb_key_symbols_get_keycode(syms, XK_Escape)) {
        for (xcb_keycode_t *k = codes; *k != XCB_NO_SYMBOL; ++k)
            m_keycodes.append(*k);
        free(codes);
    }
    xcb_key_symbols_free(syms);

    bool anyGrabbed = false;
    for (quint8 kc : std::as_const(m_keycodes)) {
        for (quint16 mods : lockVariants) {
            xcb_void_cookie_t cookie = xcb_grab_key_checked(c, 1, m_root, mods, kc, XCB_GRAB_MODE_ASYNC,
                                                            XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t *err = xcb_request_check(c, cookie)) {
                qCInfo(lcEscapeGrab) << "Escape grab refused, error" << err->error_code;
                free(err);
            } else {
                anyGrabbed = true;
            }
        }
    }
    xcb_flush(c);
    m_active = anyGrabbed;
    if (m_active)
        qApp->installNativeEventFilter(this);
}

EscapeKeyGrab::~EscapeKeyGrab()
{
    release();
}

void EscapeKeyGrab::release()
{
    if (!m_active)
        return;
    m_active = false;
    qApp->removeNativeEventFilter(this);
    if (xcb_connection_t *c = qtConnection()) {
        for (quint8 kc : std::as_const(m_keycodes))
            for (quint16 mods : lockVariants)
                xcb_ungrab_key(c, kc, m_root, mods);
        xcb_flush(c);
    }
}

bool EscapeKeyGrab::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (!m_active || eventType != "xcb_generic_event_t")
        return false;
    auto *ev = static_cast<xcb_generic_event_t *>(message);
    const quint8 type = ev->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    auto *key = reinterpret_cast<xcb_key_press_event_t *>(ev);
    if (key->event != m_root || !m_keycodes.contains(key->detail))
        return false;
    const quint16 mods = key->state & ~(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2);
    if (mods != 0)
        return false;
    if (type == XCB_KEY_PRESS)
        emit pressed();
    return true;
}
