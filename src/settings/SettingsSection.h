#pragma once
// The sections of the settings window, in sidebar order.
#include <QList>
#include <QString>
#include <optional>

enum class SettingsSection { general, screenshot, shortcuts, templates, watermarks, history, ai, featuredApps, advanced };

QString rawValue(SettingsSection);
std::optional<SettingsSection> settingsSectionFromRaw(const QString &raw);
QString title(SettingsSection);
const QList<SettingsSection> &allSettingsSections();
QString icon(SettingsSection);
// The sidebar's three groups, in order.
const QList<QList<SettingsSection>> &sidebarGroups();
