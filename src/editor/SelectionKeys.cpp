#include "editor/SelectionKeys.h"

#include "core/Hotkey.h"

#include <QStringList>

namespace SelectionKeys {

std::optional<QString> defaultLetter(HotkeyAction action)
{
    switch (action) {
    case HotkeyAction::captureWithTemplate: return QStringLiteral("B");
    case HotkeyAction::captureWithWatermark: return QStringLiteral("C");
    case HotkeyAction::captureWithAI: return QStringLiteral("D");
    case HotkeyAction::pinClipboard: return QStringLiteral("T");
    default: return std::nullopt;
    }
}

std::optional<QString> letterFor(HotkeyAction action, const SelectionKeyResolver &resolver)
{
    // A resolver's answer is final: the settings already fall back to the
    // built-in letter, so "none" there means the user cleared it.
    std::optional<QString> letter = resolver ? resolver(action) : defaultLetter(action);
    if (!letter)
        return std::nullopt;
    QString trimmed = letter->trimmed().toUpper();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QHash<QString, HotkeyAction> bindings(const SelectionKeyResolver &resolver)
{
    QHash<QString, HotkeyAction> map;
    for (HotkeyAction action : allHotkeyActions()) {
        if (auto letter = letterFor(action, resolver); letter && !map.contains(*letter))
            map.insert(*letter, action);
    }
    return map;
}

QString hintLine(const SelectionKeyResolver &resolver)
{
    struct Item {
        HotkeyAction action;
        const char *label;
    };
    static const Item items[] = {
        {HotkeyAction::captureWithTemplate, "模板"},
        {HotkeyAction::captureWithWatermark, "水印"},
        {HotkeyAction::captureWithAI, "识别"},
        {HotkeyAction::scrollingCapture, "长图"},
        {HotkeyAction::pinClipboard, "贴图"},
    };
    const QHash<QString, HotkeyAction> map = bindings(resolver);
    QStringList parts;
    for (const Item &item : items) {
        auto letter = letterFor(item.action, resolver);
        // Name a letter only where pressing it does this action.
        if (letter && map.value(*letter) == item.action)
            parts << *letter + QLatin1Char(' ') + QString::fromUtf8(item.label);
    }
    parts << QStringLiteral("双击或回车完成");
    return parts.join(QStringLiteral(" · "));
}

} // namespace SelectionKeys
