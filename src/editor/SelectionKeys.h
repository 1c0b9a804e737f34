#pragma once
// The one-letter keys of a selection session and the hint line that names them.
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

enum class HotkeyAction;

using SelectionKeyResolver = std::function<std::optional<QString>(HotkeyAction)>;

namespace SelectionKeys {

// Built-in letter of an action: B template, C watermark, D recognition, T pin.
std::optional<QString> defaultLetter(HotkeyAction action);
// The action's letter, upper-cased: the resolver's answer when there is a
// resolver (none or empty: no letter), else the built-in letter.
std::optional<QString> letterFor(HotkeyAction action, const SelectionKeyResolver &resolver);
// Letter -> action over every action in declaration order; an earlier action
// keeps a letter that a later one also claims.
QHash<QString, HotkeyAction> bindings(const SelectionKeyResolver &resolver);
// "B 模板 · C 水印 · D 识别 · T 贴图 · 双击或回车完成": the five selection
// actions that own a letter in bindings(), then the finishing reminder.
QString hintLine(const SelectionKeyResolver &resolver);

} // namespace SelectionKeys
