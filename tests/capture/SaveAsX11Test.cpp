// Save as from the overlay on the test desktop: the dialog opens over the
// hidden overlay in Chinese with one filter per format, Esc brings the
// session back untouched, and a chosen name finishes it.
#include "capture/SaveAsDialog.h"
#include "editor/KeyableOverlayWindow.h"
#include "editor/SelectionModel.h"
#include "editor/SelectionOverlayController.h"
#include "ui/QtTranslations.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

void xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    testsupport::waitUntil([&] { return p.state() == QProcess::NotRunning; }, 10000);
}

// What the test saw while the dialog was open.
struct DialogSeen {
    QString title;
    QStringList filters;
    QString name;
    QSize size;
    bool overlayHidden = false;
    bool active = false;
};

} // namespace

TEST(SaveAsX11, CancelReturnsToTheSessionAndAChosenNameFinishesIt)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the X server of scripts/test-env.sh";
    ASSERT_TRUE(qtTranslationsAvailable());
    QTemporaryDir dir;
    QScreen *screen = QGuiApplication::primaryScreen();
    const QImage frozen = screen->grabWindow(0).toImage();

    SelectionOverlayController controller;
    std::optional<SelectionOutcome> outcome;
    // Each round: look at the dialog once it is up, then do `answer` to it.
    std::function<void(QFileDialog *)> answer;
    DialogSeen seen;
    controller.askSaveAsPath = [&] {
        QTimer::singleShot(0, [&] {
            QFileDialog *dialog = nullptr;
            testsupport::waitUntil([&] {
                dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                return dialog && dialog->windowHandle() && dialog->windowHandle()->isExposed();
            }, 10000);
            if (!dialog) {
                ADD_FAILURE() << "no dialog";
                if (auto *w = QApplication::activeModalWidget())
                    w->close();
                return;
            }
            // The keyboard is ours again once the overlay stepped aside.
            testsupport::waitUntil([&] { return dialog->isActiveWindow(); }, 10000);
            seen.active = dialog->isActiveWindow();
            seen.title = dialog->windowTitle();
            seen.filters = dialog->nameFilters();
            seen.size = dialog->size();
            if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                seen.name = edit->text();
            seen.overlayHidden = !controller.windows().isEmpty() && !controller.windows().first()->isVisible();
            answer(dialog);
        });
        return saveasdialog::ask(dir.path(), QStringLiteral("Quorvel 2026-01-02 03.04.05.jpg"), ImageFormat::jpeg);
    };
    controller.present({{screen, frozen}}, [&](SelectionOutcome o) { outcome = std::move(o); });
    ASSERT_EQ(controller.windows().size(), 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return controller.windows().first()->windowHandle()->isExposed(); }, 10000));
    SelectionModel *model = controller.model();
    model->setActiveScreenIndex(0);
    model->setSelectionRect(QRectF(100, 100, 200, 120));
    Annotation mark;
    mark.tool = AnnotationTool::rect;
    mark.start = QPointF(120, 120);
    mark.end = QPointF(200, 180);
    model->appendAnnotation(mark);

    // Round one: Esc in the dialog.
    answer = [](QFileDialog *) { xdotool({QStringLiteral("key"), QStringLiteral("Escape")}); };
    QTimer::singleShot(0, [&] { model->onSaveAs(); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return !seen.title.isEmpty() && !QApplication::activeModalWidget(); }, 20000));
    EXPECT_EQ(seen.title, QStringLiteral("另存为"));
    // Qt's catalogue was there for the dialog only.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), QStringLiteral("Save As"));
    EXPECT_EQ(seen.filters, saveasdialog::filters(ImageFormat::jpeg));
    EXPECT_TRUE(seen.filters.first().contains(QStringLiteral("*.jpg")));
    EXPECT_EQ(seen.name, QStringLiteral("Quorvel 2026-01-02 03.04.05.jpg"));
    EXPECT_GE(seen.size.width(), 700);
    EXPECT_TRUE(seen.overlayHidden);
    EXPECT_TRUE(seen.active);
    ASSERT_FALSE(outcome.has_value());
    ASSERT_EQ(controller.model(), model);
    EXPECT_EQ(model->selectionRect(), QRectF(100, 100, 200, 120));
    EXPECT_EQ(model->annotations().size(), 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return controller.windows().first()->isVisible(); }));
    EXPECT_TRUE(controller.windows().first()->isKeyWindow());

    // Round two: the PNG filter renames the file, Return saves.
    seen = {};
    answer = [](QFileDialog *dialog) {
        dialog->selectNameFilter(saveasdialog::filters(ImageFormat::png).first());
        emit dialog->filterSelected(saveasdialog::filters(ImageFormat::png).first());
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    };
    QTimer::singleShot(0, [&] { model->onSaveAs(); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return outcome.has_value(); }, 20000));
    EXPECT_EQ(outcome->kind, SelectionOutcome::Kind::saveAs);
    EXPECT_EQ(outcome->savePath, dir.filePath(QStringLiteral("Quorvel 2026-01-02 03.04.05.png")));
    EXPECT_EQ(outcome->image.size(), QSize(200, 120) * screen->devicePixelRatio());
    EXPECT_TRUE(controller.windows().isEmpty());
}

TEST(SaveAsDialog, FiltersPutTheSettingsFormatFirst)
{
    EXPECT_EQ(saveasdialog::filters(ImageFormat::tiff),
              (QStringList{"TIFF 图片 (*.tiff *.tif)", "PNG 图片 (*.png)", "JPEG 图片 (*.jpg *.jpeg)"}));
    for (ImageFormat f : {ImageFormat::png, ImageFormat::jpeg, ImageFormat::tiff})
        EXPECT_EQ(saveasdialog::formatOfFilter(saveasdialog::filters(f).first()), f);
    EXPECT_EQ(saveasdialog::withExtension("a.png", ImageFormat::jpeg), QStringLiteral("a.jpg"));
    EXPECT_EQ(saveasdialog::withExtension("v1.2 notes", ImageFormat::tiff), QStringLiteral("v1.2 notes.tiff"));
    EXPECT_EQ(saveasdialog::withExtension("b.TIF", ImageFormat::png), QStringLiteral("b.png"));
}
