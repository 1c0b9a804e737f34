#pragma once
// Which widget the settings window shows for a section. The window asks for a
// fresh page every time a section is selected. A page is registered once,
// before the window opens, in one line; pages of libraries below this one are
// registered by the app in AppState::makeSettingsContent:
//
//     SettingsPageFactory::registerPage(SettingsSection::templates,
//         [this](const SettingsContext &) { return new TemplateSettingsPage(*m_templateManager); });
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
// Whether `page` is the placeholder of an unregistered section (the snapshot
// renderer refuses to picture one).
bool isPlaceholder(const QWidget *page);
// Registers the pages of this library (general, screenshot, shortcuts,
// history, about). Called by the window; repeated calls change nothing.
void registerBuiltInPages();

} // namespace SettingsPageFactory
