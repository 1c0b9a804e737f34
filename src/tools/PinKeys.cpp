#include "tools/PinKeys.h"

namespace {
// X keysyms of the digits and of c/C (Latin-1 code points).
constexpr quint32 XK_0 = 0x30, XK_9 = 0x39, XK_c = 0x63, XK_C = 0x43;
// Keypad digits XK_KP_0…XK_KP_9.
constexpr quint32 XK_KP_0 = 0xffb0, XK_KP_9 = 0xffb9;

std::optional<int> digitOf(int key, Qt::KeyboardModifiers modifiers, std::optional<quint32> sym)
{
    if ((modifiers & Qt::KeypadModifier) && key >= Qt::Key_0 && key <= Qt::Key_9)
        return key - Qt::Key_0;
    if (sym) {
        if (*sym >= XK_0 && *sym <= XK_9)
            return int(*sym - XK_0);
        if (*sym >= XK_KP_0 && *sym <= XK_KP_9)
            return int(*sym - XK_KP_0);
        return std::nullopt;
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key - Qt::Key_0;
    return std::nullopt;
}
} // namespace

PinKeyAction pinKeyAction(int key, Qt::KeyboardModifiers modifiers, std::optional<quint32> unshiftedKeysym)
{
    if (key == Qt::Key_Escape)
        return {PinKeyAction::close};
    const bool isC = unshiftedKeysym ? (*unshiftedKeysym == XK_c || *unshiftedKeysym == XK_C) : key == Qt::Key_C;
    if ((modifiers & Qt::ControlModifier) && isC)
        return {PinKeyAction::copy};
    if (const auto digit = digitOf(key, modifiers, unshiftedKeysym))
        return {PinKeyAction::opacity, *digit == 0 ? 1.0 : *digit / 10.0};
    return {};
}
