#pragma once
// The rules of the shortcut page, free of widgets: which rows show red, and
// what a key press means to the combination and letter recorders. A key is
// read by the symbols the keyboard map puts on it (level 0 first).
#include "core/Hotkey.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>

namespace ShortcutRules {

// Actions with a selection-letter column, in page order.
const QList<HotkeyAction> &selectionLetterActions();

// Red rows: actions sharing one combination, and an action alone on a
// reserved combination. Cleared and unset actions never count.
QSet<HotkeyAction> conflictingActions(const std::function<Hotkey(HotkeyAction)> &hotkeyFor);

struct CombinationResult
{
    enum Kind { clear, needsModifier, bind, ignore } kind = ignore;
    Hotkey hotkey; // for bind
};
// `levels`: the key's symbols (see X11KeyboardLayout); `carbonModifiers`: the
// modifiers held. Esc clears whatever is held; a key outside core's key table
// (a lone modifier, a media key) is ignored.
CombinationResult combinationForKey(const QList<quint32> &levels, quint32 carbonModifiers);

struct LetterResult
{
    enum Kind { clear, reservedLetter, bind, ignore } kind = ignore;
    QString letter; // upper case, for bind
};
// Esc clears; R and H are refused with a message; a key that types a digit 1–5
// on any level (the overlay's colour keys) and anything that is not a single
// letter once upper-cased (digits, punctuation, ß) is ignored.
LetterResult letterForKey(const QList<quint32> &levels);

// The name core's display function gives a single modifier ("Ctrl", ...).
QString modifierName(quint32 carbonBit);
// "需配合 Super / Alt / Ctrl / Shift 修饰键" in the display names.
QString modifierToast();

} // namespace ShortcutRules
