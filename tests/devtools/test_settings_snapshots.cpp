// The settings pages in the snapshot renderer: every section is pictured as
// its real page, and a section without one is refused, never pictured as the
// placeholder.
#include <gtest/gtest.h>

#include "core/SecretStore.h"
#include "core/SettingsManager.h"
#include "core/UserDefaults.h"
#include "decor/TemplateManager.h"
#include "decor/WatermarkManager.h"
#include "devtools/SnapshotRenderer.h"
#include "settings/SettingsPageFactory.h"
#include "settings/SettingsSection.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace {

QStringList missingSettingsPictures(const QString &folder)
{
    QStringList missing;
    for (SettingsSection section : allSettingsSections()) {
        const QString path = folder + QStringLiteral("/settings-") + rawValue(section) + QStringLiteral(".png");
        if (QImage(path).isNull())
            missing << rawValue(section);
    }
    return missing;
}

} // namespace

TEST(SettingsSnapshots, EverySectionIsItsRealPageAndAPlaceholderIsRefused)
{
    QTemporaryDir dir;
    testsupport::isolateXdgDirs(dir);
    auto secrets = std::make_shared<InMemorySecretStore>();
    setAppSecretStoreForTesting(secrets);
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    SettingsManager settings(defaults, *secrets);
    TemplateManager templates(settings, dir.filePath(QStringLiteral("templates.json")));
    WatermarkManager watermarks(settings, dir.filePath(QStringLiteral("watermarks.json")));
    const SnapshotStep &settingsPages = snapshotSteps().at(1);

    HarnessContext context;
    context.settings = &settings;
    context.templates = &templates;
    context.watermarks = &watermarks;
    const QString full = dir.filePath(QStringLiteral("full"));
    QDir().mkpath(full);
    SnapshotSink sink(full);
    settingsPages(sink, context);
    EXPECT_EQ(missingSettingsPictures(full), QStringList());

    // Without the managers the template, watermark and AI pages cannot be
    // built: no picture rather than one of "此页面暂未提供".
    for (SettingsSection section : {SettingsSection::templates, SettingsSection::watermarks, SettingsSection::ai})
        SettingsPageFactory::registerPage(section, nullptr);
    const QString bare = dir.filePath(QStringLiteral("bare"));
    QDir().mkpath(bare);
    SnapshotSink bareSink(bare);
    settingsPages(bareSink, HarnessContext{});
    EXPECT_EQ(missingSettingsPictures(bare), (QStringList{QStringLiteral("templates"), QStringLiteral("watermarks"),
                                                          QStringLiteral("ai")}));
    setAppSecretStoreForTesting(nullptr);
}
