#pragma once
// The line under the auto-apply switches of the template and watermark pages:
// how the action that applies the default is triggered with the shortcuts in
// effect (its global hot key, its letter inside the selection overlay), then
// the page's own sentence.
#include "core/Hotkey.h"

#include <QString>
#include <functional>
#include <optional>

class SettingsManager;

// Where the shortcuts in effect are read from.
struct HotkeyLookups
{
    std::function<Hotkey(HotkeyAction)> hotkey;
    std::function<std::optional<QString>(HotkeyAction)> selectionKey;
};

// The live settings' lookups.
HotkeyLookups hotkeyLookups(const SettingsManager &settings);

// Without lookups (no running app), the suffix alone.
QString autoApplyHint(HotkeyAction action, const QString &suffix, const std::optional<HotkeyLookups> &lookups);
