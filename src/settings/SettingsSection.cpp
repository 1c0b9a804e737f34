#include "settings/SettingsSection.h"

#include <array>

namespace {
struct Row { SettingsSection section; const char *raw; const char *title; const char *icon; };
constexpr std::array<Row, 9> kRows{{
    {SettingsSection::general, "general", "通用", "gearshape"},
    {SettingsSection::screenshot, "screenshot", "截图", "crop"},
    {SettingsSection::shortcuts, "shortcuts", "快捷键", "keyboard"},
    {SettingsSection::templates, "templates", "模板", "rectangle.split.2x1"},
    {SettingsSection::watermarks, "watermarks", "水印", "drop"},
    {SettingsSection::history, "history", "历史记录", "clock.arrow.circlepath"},
    {SettingsSection::ai, "ai", "AI", "sparkles"},
    {SettingsSection::featuredApps, "featuredApps", "精品应用", "star.square.on.square"},
    {SettingsSection::advanced, "advanced", "关于", "info.circle"},
}};
} // namespace

QString rawValue(SettingsSection section)
{
    for (const auto &row : kRows)
        if (row.section == section)
            return QLatin1String(row.raw);
    return {};
}

std::optional<SettingsSection> settingsSectionFromRaw(const QString &raw)
{
    for (const auto &row : kRows)
        if (raw == QLatin1String(row.raw))
            return row.section;
    return std::nullopt;
}

QString title(SettingsSection section)
{
    for (const auto &row : kRows)
        if (row.section == section)
            return QString::fromUtf8(row.title);
    return {};
}

const QList<SettingsSection> &allSettingsSections()
{
    static const QList<SettingsSection> all = [] {
        QList<SettingsSection> list;
        for (const auto &row : kRows)
            list << row.section;
        return list;
    }();
    return all;
}

QString icon(SettingsSection section)
{
    for (const auto &row : kRows)
        if (row.section == section)
            return QLatin1String(row.icon);
    return {};
}

const QList<QList<SettingsSection>> &sidebarGroups()
{
    static const QList<QList<SettingsSection>> groups{
        {SettingsSection::general, SettingsSection::screenshot, SettingsSection::shortcuts},
        {SettingsSection::templates, SettingsSection::watermarks, SettingsSection::history},
        {SettingsSection::ai, SettingsSection::featuredApps, SettingsSection::advanced},
    };
    return groups;
}
