// Dragging the inner-margin slider of the template editor through 60 steps
// with the page and its preview on screen: each step updates the template,
// rewrites "templates.json" and repaints. Prints the median and worst time per
// step, and the file write and the repaint on their own, so a slow step can
// be traced to its part. Prints figures; asserts nothing.
//   QT_QPA_PLATFORM=offscreen build/bench/settings/decor_pages_bench [data folder]
// The profile lives in a fresh temporary folder unless a folder is given
// (to measure on another file system).
#include "core/SecretStore.h"
#include "core/SettingsManager.h"
#include "core/UserDefaults.h"
#include "decor/TemplateManager.h"
#include "settings/TemplateCanvasPreview.h"
#include "settings/TemplateEditorSections.h"
#include "settings/TemplateSettingsPage.h"
#include "ui/ThemeSlider.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Figures
{
    double median = 0, worst = 0;
};

Figures timeSteps(int steps, const std::function<void(int)> &step)
{
    std::vector<double> ms;
    for (int i = 0; i < steps; ++i) {
        QElapsedTimer t;
        t.start();
        step(i);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);

    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    UserDefaults defaults(folder + QStringLiteral("/defaults.json"));
    InMemorySecretStore secrets;
    SettingsManager settings(defaults, secrets);
    TemplateManager manager(settings, folder + QStringLiteral("/templates.json"));
    std::printf("templates: %lld in %s\n", qlonglong(manager.templates().size()), qPrintable(folder));

    DecorPageDialogs none;
    TemplateSettingsPage page(manager, settings, none);
    page.resize(760, 1000);
    page.show();
    QCoreApplication::processEvents();
    TemplateEditorSections *editor = page.editor();
    if (!editor) {
        std::printf("no template to edit\n");
        return 1;
    }
    // Bring the editor's controls into view, as a user dragging the slider sees them.
    page.findChild<QScrollArea *>()->ensureWidgetVisible(editor->paddingSlider());
    page.repaint();

    ThemeSlider *slider = editor->paddingSlider();
    const QPointF start(ThemeSlider::kKnob / 2, slider->height() / 2.0);
    const double span = slider->width() - ThemeSlider::kKnob;
    QMouseEvent press(QEvent::MouseButtonPress, start, slider->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(slider, &press);
    page.repaint();

    constexpr int steps = 60;
    std::vector<double> editMs, frameMs;
    const Figures drag = timeSteps(steps, [&](int i) {
        const QPointF at(ThemeSlider::kKnob / 2 + span * (i + 1) / steps, start.y());
        QMouseEvent move(QEvent::MouseMove, at, slider->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QElapsedTimer part;
        part.start();
        QApplication::sendEvent(slider, &move); // the edit: update, the page's refresh, the preview's render
        editMs.push_back(double(part.nsecsElapsed()) / 1e6);
        part.restart();
        // The frame: what changed is laid out and painted; the coalesced write runs when it is due.
        QCoreApplication::processEvents();
        frameMs.push_back(double(part.nsecsElapsed()) / 1e6);
    });
    std::sort(editMs.begin(), editMs.end());
    std::sort(frameMs.begin(), frameMs.end());
    QMouseEvent release(QEvent::MouseButtonRelease, start, slider->mapToGlobal(start), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(slider, &release);
    std::printf("padding drag, %d steps (update + save + repaint): median %.2f ms, worst %.2f ms (target <= 8 ms)\n",
                steps, drag.median, drag.worst);
    std::printf("  of which the edit: median %.2f ms; the frame (layout, paint, the write when due): median %.2f ms, "
                "worst %.2f ms\n",
                editMs[editMs.size() / 2], frameMs[frameMs.size() / 2], frameMs.back());

    // The parts on their own.
    TemplateModel templ = editor->templ();
    const Figures save = timeSteps(steps, [&](int i) {
        const QSignalBlocker quiet(&manager); // the write alone, nobody redraws
        templ.padding = 60.0 * i / steps;
        manager.update(templ); // writes (and syncs) the file at once, as every step did before coalescing
    });
    std::printf("immediate update + write of templates.json: median %.2f ms, worst %.2f ms "
                "(the pages write at most every %d ms)\n",
                save.median, save.worst, CoalescedSave::kIntervalMs);
    const Figures paint = timeSteps(steps, [&](int) { page.repaint(); });
    std::printf("full repaint of the page alone: median %.2f ms, worst %.2f ms\n", paint.median, paint.worst);
    TemplateModel previewed = editor->templ();
    const Figures preview = timeSteps(steps, [&](int i) {
        previewed.padding = 60.0 * i / steps;
        editor->preview()->setTemplate(previewed);
        editor->preview()->renderedImage();
    });
    std::printf("preview render alone: median %.2f ms, worst %.2f ms\n", preview.median, preview.worst);
    return 0;
}
