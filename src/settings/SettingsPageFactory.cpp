#include "settings/SettingsPageFactory.h"

#include "settings/AdvancedSettingsPage.h"
#include "settings/GeneralSettingsPage.h"
#include "settings/HistorySettingsPage.h"
#include "settings/ScreenshotSettingsPage.h"
#include "settings/ShortcutsSettingsPage.h"
#include "ui/EmptyStateView.h"

#include <QHash>
#include <QVBoxLayout>

namespace SettingsPageFactory {
namespace {
constexpr const char *placeholderName = "settingsPagePlaceholder";

QHash<SettingsSection, Builder> &registry()
{
    static QHash<SettingsSection, Builder> builders;
    return builders;
}

// A section whose page has not been registered (its library is not built in).
QWidget *makePlaceholder(SettingsSection section)
{
    auto *page = new QWidget;
    page->setObjectName(QLatin1String(placeholderName));
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(new EmptyStateView(icon(section), title(section), QStringLiteral("此页面暂未提供"), page));
    layout->addStretch();
    return page;
}
} // namespace

void registerPage(SettingsSection section, Builder builder)
{
    registry().insert(section, std::move(builder));
}

bool hasPage(SettingsSection section)
{
    return registry().contains(section);
}

QWidget *makePage(SettingsSection section, const SettingsContext &context)
{
    const auto it = registry().constFind(section);
    if (it == registry().constEnd() || !*it)
        return makePlaceholder(section);
    return (*it)(context);
}

bool isPlaceholder(const QWidget *page)
{
    return page && page->objectName() == QLatin1String(placeholderName);
}

void registerBuiltInPages()
{
    const auto add = [](SettingsSection section, Builder builder) {
        if (!hasPage(section))
            registerPage(section, std::move(builder));
    };
    add(SettingsSection::general, [](const SettingsContext &c) { return new GeneralSettingsPage(c); });
    add(SettingsSection::screenshot, [](const SettingsContext &c) { return new ScreenshotSettingsPage(c); });
    add(SettingsSection::shortcuts, [](const SettingsContext &c) { return new ShortcutsSettingsPage(c); });
    add(SettingsSection::history, [](const SettingsContext &c) { return new HistorySettingsPage(c); });
    add(SettingsSection::advanced, [](const SettingsContext &c) { return new AdvancedSettingsPage(c); });
}

} // namespace SettingsPageFactory
