#pragma once
// What the current X keyboard map puts on a physical key: its key symbols on
// every level of the first two groups. The shortcut recorder reads a key by
// its first-level symbol (Ctrl+Shift+1 is "1", not "!") and checks whether a
// key carries a digit anywhere (AZERTY's "é" key is also "2").
#include <QList>
#include <QString>
#include <QtGlobal>

namespace X11KeyboardLayout {

// Symbols of the key with this X keycode, level by level (0 where a level is
// empty). Empty off X11 or for an unknown keycode.
QList<quint32> keysymsOfKeycode(quint32 keycode);

// The keycodes of the keys that type this symbol on some level.
QList<quint32> keycodesOfKeysym(quint32 keysym);
// The key symbol of one character (the inverse of textOfKeysym).
quint32 keysymOfCharacter(char32_t character);

// The character a key symbol types (xkbcommon's table). Empty for function
// keys, Esc and the like.
QString textOfKeysym(quint32 keysym);

} // namespace X11KeyboardLayout
