#include "platform/X11KeyboardLayout.h"

#include <QGuiApplication>

#include <cstdlib>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xkbcommon/xkbcommon.h>

namespace X11KeyboardLayout {
namespace {
// The keyboard map of the application's X connection, read afresh on every
// call (the user may switch layouts while a window is open); none off X11.
struct KeySymbols
{
    xcb_key_symbols_t *table = nullptr;
    KeySymbols()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        if (xcb_connection_t *c = x11 ? x11->connection() : nullptr)
            table = xcb_key_symbols_alloc(c);
    }
    ~KeySymbols()
    {
        if (table)
            xcb_key_symbols_free(table);
    }
};
} // namespace

QList<quint32> keysymsOfKeycode(quint32 keycode)
{
    QList<quint32> out;
    const KeySymbols symbols;
    if (!symbols.table || keycode < 8 || keycode > 255)
        return out;
    for (int column = 0; column < 4; ++column)
        out << xcb_key_symbols_get_keysym(symbols.table, xcb_keycode_t(keycode), column);
    return out;
}

QList<quint32> keycodesOfKeysym(quint32 keysym)
{
    QList<quint32> out;
    const KeySymbols symbols;
    if (!symbols.table)
        return out;
    if (xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols.table, keysym)) {
        for (xcb_keycode_t *code = codes; *code != XCB_NO_SYMBOL; ++code)
            out << *code;
        std::free(codes);
    }
    return out;
}

quint32 keysymOfCharacter(char32_t character)
{
    return xkb_utf32_to_keysym(character);
}

QString textOfKeysym(quint32 keysym)
{
    // xkbcommon knows every legacy block (Cyrillic, Greek, ...) as well.
    const char32_t codePoint = xkb_keysym_to_utf32(keysym);
    if (codePoint < 0x20 || codePoint == 0x7f)
        return {}; // none, or a control character (Esc, Return, ...)
    return QString::fromUcs4(&codePoint, 1);
}

} // namespace X11KeyboardLayout
