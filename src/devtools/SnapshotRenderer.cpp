#include "devtools/SnapshotRenderer.h"

#include "capture/PermissionOnboardingWindow.h"
#include "capture/QuickStartWindow.h"
#include "core/Log.h"
#include "core/StderrLine.h"
#include "devtools/AIPanelShowcase.h"
#include "devtools/ChromeSnapshots.h"
#include "devtools/DecorSnapshots.h"
#include "devtools/DemoImage.h"
#include "devtools/EditorSnapshotScenes.h"
#include "ocr/PanelTranslation.h"
#include "settings/AISettingsPage.h"
#include "settings/FeaturedAppsPage.h"
#include "settings/SettingsPageFactory.h"
#include "settings/SettingsRootView.h"
#include "settings/TemplateSettingsPage.h"
#include "settings/WatermarkSettingsPage.h"
#include "ui/Appearance.h"
#include "ui/Theme.h"

#include <BuildConfig.h>

#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

void SnapshotSink::render(QWidget *view, std::optional<QSize> size, const QString &nameArg)
{
    const QString name = m_names.take(nameArg);
    // A plain holder around the view: a view's own graphics effect (the
    // bars' shadow) is only drawn when the view is rendered as a child.
    auto holder = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(holder.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    setForcedAppearance(holder.get(), Appearance::dark);
    // Never on screen, but laid out as if shown, so layouts and child
    // geometry are those a window would have.
    holder->setAttribute(Qt::WA_DontShowOnScreen);
    view->ensurePolished();
    if (QLayout *own = view->layout())
        own->activate();
    // Own size: the size hint, within the view's own bounds.
    const QSize points = size ? *size : view->sizeHint().expandedTo(view->minimumSize()).boundedTo(view->maximumSize());
    if (!points.isValid() || points.isEmpty()) {
        writeStderrLine(QStringLiteral("snapshot failed: ") + name);
        return;
    }
    holder->resize(points);
    holder->show();
    layout->activate();
    QCoreApplication::sendPostedEvents();
    QImage image(points * 2, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        writeStderrLine(QStringLiteral("snapshot failed: ") + name);
        return;
    }
    image.setDevicePixelRatio(2.0);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        holder->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    holder->hide();
    writePNG(image, m_folder, name);
}

void SnapshotSink::write(const QImage &image, const QString &name)
{
    writePNG(image, m_folder, m_names.take(name));
}

QWidget *framedSettingsPage(QWidget *page)
{
    auto *frame = new QWidget;
    frame->setAutoFillBackground(true);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, Theme::background.resolve(Appearance::dark));
    frame->setPalette(palette);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(26, 22, 26, 22);
    layout->addWidget(page, 0, Qt::AlignTop);
    layout->addStretch(1);
    frame->setFixedWidth(750);
    frame->setMinimumHeight(640);
    return frame;
}

bool snapshotsInEnglish(const QStringList &uiLanguages)
{
    return !uiLanguages.isEmpty() && uiLanguages.first().startsWith(QLatin1String("en"));
}

namespace {
// The pages read the app's settings and history; nothing they could change is wired.
SettingsContext snapshotSettingsContext(const HarnessContext &context)
{
    SettingsContext settings;
    settings.settings = context.settings;
    settings.historyStore = context.history;
    settings.version = QStringLiteral(QUORVEL_VERSION);
    return settings;
}

void settingsShellSnapshot(SnapshotSink &sink, const HarnessContext &context)
{
    sink.render(new SettingsRootView(snapshotSettingsContext(context), SettingsSection::general), QSize(940, 640),
                QStringLiteral("settings-shell"));
}

void settingsPageSnapshots(SnapshotSink &sink, const HarnessContext &context)
{
    const SettingsContext settings = snapshotSettingsContext(context);
    SettingsPageFactory::registerBuiltInPages();
    // The template and watermark pages over the app's own managers; no dialog is wired.
    if (SettingsManager *s = context.settings) {
        if (TemplateManager *t = context.templates)
            SettingsPageFactory::registerPage(SettingsSection::templates, [s, t](const SettingsContext &) {
                return new TemplateSettingsPage(*t, *s, DecorPageDialogs{});
            });
        if (WatermarkManager *w = context.watermarks)
            SettingsPageFactory::registerPage(SettingsSection::watermarks, [s, w](const SettingsContext &) {
                return new WatermarkSettingsPage(*w, *s, DecorPageDialogs{});
            });
    }
    // The pages the app registers from the libraries above settings, as the
    // app builds them; no address of the web platform, so no request.
    if (SettingsManager *s = context.settings)
        SettingsPageFactory::registerPage(SettingsSection::ai, [s](const SettingsContext &) {
            return new AISettingsPage(*s, defaultPanelTranslationServices());
        });
    SettingsPageFactory::registerPage(SettingsSection::featuredApps,
                                      [](const SettingsContext &) { return new FeaturedAppsPage({QUrl(), {}}); });
    for (SettingsSection section : allSettingsSections()) {
        QWidget *page = SettingsPageFactory::makePage(section, settings);
        if (SettingsPageFactory::isPlaceholder(page)) {
            // A picture of "not available" would pass for the page: refuse it.
            delete page;
            writeStderrLine(QStringLiteral("snapshot failed: settings-") + rawValue(section)
                            + QStringLiteral(" has no page (placeholder)"));
            continue;
        }
        // The whole form, not the part a scroll area would show.
        for (QScrollArea *area : page->findChildren<QScrollArea *>())
            if (area->widget())
                area->setMinimumHeight(area->widget()->sizeHint().height());
        sink.render(framedSettingsPage(page), std::nullopt, QStringLiteral("settings-") + rawValue(section));
    }
}

void aiPanelShowcaseSnapshot(SnapshotSink &sink, const HarnessContext &)
{
    auto *showcase = new AIPanelShowcase(snapshotsInEnglish(QLocale::system().uiLanguages()));
    sink.render(showcase, showcase->naturalSize(), QStringLiteral("ai-result-panel"));
}

void firstRunSnapshots(SnapshotSink &sink, const HarnessContext &)
{
    // The permission page in its not-yet-granted state, whatever the screen allows.
    // The pages keep a fixed width; their natural size is that of their window.
    auto *onboarding = new PermissionOnboardingView(true, {});
    sink.render(onboarding, onboarding->naturalSize(), QStringLiteral("onboarding"));
    auto *quickStart = new QuickStartView({});
    sink.render(quickStart, quickStart->naturalSize(), QStringLiteral("quickstart"));
}
} // namespace

const QList<SnapshotStep> &snapshotSteps()
{
    // In the order of the review sheet.
    static const QList<SnapshotStep> steps = {
        settingsShellSnapshot,     // settings-shell
        settingsPageSnapshots,     // settings-<section> for every section
        firstRunSnapshots,         // onboarding, quickstart
        editorSceneSnapshots,      // selection-overlay…, propertybar-…, selection-overlay-pen, pen-export
        beautifyRenderSnapshot,    // beautify-render
        recordingConfigBarSnapshot, // recording-configbar
        recordAreaSnapshot,        // selection-overlay-record
        recordingHudSnapshot,      // recording-hud
        scrollChromeSnapshots,     // scroll-hud, scroll-hud-auto, scroll-preview
        templateRenderSnapshots,   // template-render-<name>
        templateQuickPickSnapshot, // template-quickpick
        watermarkRenderSnapshots,  // watermark-render-<name>, watermark-render-角标
        watermarkQuickPickSnapshot, // watermark-quickpick
        aiPanelShowcaseSnapshot,   // ai-result-panel
        watermarkBottomSnapshot,   // selection-overlay-watermark-bottom
    };
    return steps;
}

namespace {
// The application's appearance follows its palette: a dark palette makes
// every view built afterwards take its dark colours, also plain Qt widgets.
void useDarkApplicationAppearance()
{
    QPalette palette = Theme::widgetPalette(Appearance::dark, QApplication::palette());
    palette.setColor(QPalette::Highlight, Theme::accent.resolve(Appearance::dark));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    QApplication::setPalette(palette);
}
} // namespace

void renderDebugSnapshots(const HarnessContext &context, const QString &folder)
{
    useDarkApplicationAppearance();
    // Written as given: the variable only exists in builds with the harness.
    QDir().mkpath(folder);
    SnapshotSink sink(folder);
    for (const SnapshotStep &step : snapshotSteps())
        step(sink, context);
    qCInfo(lcApp, "Debug snapshots written to %s", qUtf8Printable(folder));
    harnessExit(0);
}
