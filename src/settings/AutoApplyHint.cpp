#include "settings/AutoApplyHint.h"

#include "core/SettingsManager.h"

#include <QStringList>

HotkeyLookups hotkeyLookups(const SettingsManager &settings)
{
    const SettingsManager *s = &settings;
    return {[s](HotkeyAction a) { return s->hotkey(a); }, [s](HotkeyAction a) { return s->selectionKey(a); }};
}

QString autoApplyHint(HotkeyAction action, const QString &suffix, const std::optional<HotkeyLookups> &lookups)
{
    if (!lookups)
        return suffix;
    QStringList items;
    if (lookups->hotkey) {
        const Hotkey key = lookups->hotkey(action);
        if (!key.isCleared())
            items << key.displayString() + QStringLiteral(" 截图");
    }
    if (lookups->selectionKey) {
        if (const auto letter = lookups->selectionKey(action))
            items << QStringLiteral("框选后按 ") + *letter;
    }
    if (items.isEmpty())
        return QStringLiteral("全局键可在 设置 › 快捷键 绑定；") + suffix;
    return items.join(QStringLiteral("、或")) + QStringLiteral(" 时使用；") + suffix;
}
