#pragma once
// How a key combination is shown to the user, everywhere one appears (key
// caps, menus, hint lines, logs): the Linux names "Ctrl", "Alt", "Shift",
// "Super", in that order, then the key's own name. Caps show one part each;
// running text joins the parts with "+" ("Ctrl+Super+A").
#include <QString>
#include <QStringList>
#include <Qt>

namespace KeyDisplay {

// "Ctrl", "Alt", "Shift", "Super" for the modifiers held, in this order.
// Qt's Meta modifier is the Super key.
QStringList modifierNames(Qt::KeyboardModifiers modifiers);
// The modifier names, then `key`: one entry per key cap.
QStringList parts(Qt::KeyboardModifiers modifiers, const QString &key);
// The parts joined with "+": "Ctrl+Super+A", "Alt+D", "Esc".
QString text(Qt::KeyboardModifiers modifiers, const QString &key);

} // namespace KeyDisplay
