#pragma once
// Which widget the settings window shows for a section. The window asks for a
// fresh page every time a section is selected. A library that owns a page
// registers it once, before the window opens, in one line:
//
//     SettingsPageFactory::registerPage(SettingsSection::templates,
//         [](const SettingsContext &context) { return new TemplateSettingsPage(context); });
//
// Sections nobody registered show a placeholder.
#include "settings/SettingsContext.h"
#include "settings/SettingsSection.h"

#include <functional>

class QWidget;

namespace SettingsPageFactory {

using Builder = std::function<QWidget *(const SettingsContext &context)>;

// Replaces whatever was registered for the section before.
void registerPage(SettingsSection section, Builder builder);
bool hasPage(SettingsSection section);
// A new page (the placeholder when none is registered); the caller owns it.
QWidget *makePage(SettingsSection section, const SettingsContext &context);
// Registers the pages of this library (general, screenshot, shortcuts,
// history, about). Called by the window; repeated calls change nothing.
void registerBuiltInPages();

} // namespace SettingsPageFactory
