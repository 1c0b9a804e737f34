// The selection overlay end to end on a real X server with a window manager:
// a frozen capture of the screen, xdotool for the user, xclip for the clipboard.
#include "editor/KeyableOverlayWindow.h"
#include "editor/SelectionModel.h"
#include "editor/SelectionOverlayController.h"
#include "editor/SelectionOverlayView.h"
#include "platform/X11ScreenGrabber.h"
#include "platform/X11WindowHints.h"
#include "platform/X11Windows.h"

#include "support/PaintSpy.h"
#include "support/TestSupport.h"

#include <QBackingStore>
#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

// Runs a command while the event loop turns (the clipboard owner is this process).
QString run(const QString &program, const QStringList &args, int timeoutMs = 10000)
{
    QProcess p;
    p.start(program, args);
    testsupport::waitUntil([&] { return p.state() == QProcess::NotRunning; }, timeoutMs);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void xdotool(const QStringList &args) { run(QStringLiteral("xdotool"), args); }

class OverlayX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::haveX11())
            GTEST_SKIP() << "needs the X server of scripts/test-env.sh";
        screen = QGuiApplication::primaryScreen();
    }
    void TearDown() override
    {
        if (!controller.windows().isEmpty())
            controller.complete(SelectionOutcome::cancelled());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QProcess *h : std::as_const(helpers)) {
            h->kill();
            h->waitForFinished();
            delete h;
        }
    }

    // A window of another process; returns its X id.
    quint32 openHelper(QRect geometry, const QString &color, const QStringList &extra = {})
    {
        auto *p = new QProcess;
        helpers << p;
        p->start(QStringLiteral(QUORVEL_BINARY_DIR "/tests/editor/overlay/overlay_x11_helper"),
                 QStringList{QString::number(geometry.x()), QString::number(geometry.y()),
                             QString::number(geometry.width()), QString::number(geometry.height()), color} +
                     extra);
        testsupport::waitUntil([&] { return p->canReadLine(); }, 10000);
        const quint32 id = p->readLine().trimmed().toUInt();
        // Mapped, managed and painted: its colour shows at its centre.
        testsupport::waitUntil([&] {
            for (const auto &w : X11Windows::stackedWindows())
                if (w.id == id && w.viewable)
                    return true;
            return false;
        }, 10000);
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(id)});
        const QPoint c = geometry.center();
        testsupport::waitUntil([&] {
            return screen->grabWindow(0, c.x(), c.y(), 1, 1).toImage().pixelColor(0, 0) == QColor(color);
        }, 10000);
        return id;
    }

    // Freezes the screen and opens the overlay over it.
    void present()
    {
        frozen = screen->grabWindow(0).toImage();
        outcome.reset();
        controller.present({{screen, frozen}}, [this](SelectionOutcome o) { outcome = std::move(o); });
        ASSERT_EQ(controller.windows().size(), 1);
        QWindow *w = controller.windows().first()->windowHandle();
        ASSERT_TRUE(testsupport::waitUntil([&] { return w->isExposed(); }, 10000));
        ASSERT_TRUE(controller.windows().first()->isKeyWindow());
    }

    bool waitForOutcome() { return testsupport::waitUntil([&] { return outcome.has_value(); }, 10000); }

    QScreen *screen = nullptr;
    SelectionOverlayController controller;
    QImage frozen;
    std::optional<SelectionOutcome> outcome;
    QList<QProcess *> helpers;
};

} // namespace

TEST_F(OverlayX11Test, DragAndReturnGiveExactlyTheDraggedPixels)
{
    openHelper(QRect(500, 300, 300, 200), QStringLiteral("#3366CC"));
    present();
    xdotool({QStringLiteral("mousemove"), QStringLiteral("400"), QStringLiteral("250"), QStringLiteral("mousedown"),
             QStringLiteral("1"), QStringLiteral("mousemove"), QStringLiteral("600"), QStringLiteral("300"),
             QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("420"), QStringLiteral("mouseup"),
             QStringLiteral("1")});
    ASSERT_TRUE(testsupport::waitUntil([&] { return controller.model() && controller.model()->selectionRect(); }));
    EXPECT_EQ(controller.model()->selectionRect(), QRectF(400, 250, 300, 170));
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(outcome->kind, SelectionOutcome::Kind::finish);
    EXPECT_EQ(outcome->image.convertToFormat(QImage::Format_RGB32),
              frozen.copy(400, 250, 300, 170).convertToFormat(QImage::Format_RGB32));
}

TEST_F(OverlayX11Test, CtrlCCopiesTheSelection)
{
    present();
    xdotool({QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("mousedown"),
             QStringLiteral("1"), QStringLiteral("mousemove"), QStringLiteral("200"), QStringLiteral("150"),
             QStringLiteral("mouseup"), QStringLiteral("1")});
    ASSERT_TRUE(testsupport::waitUntil([&] { return controller.model() && controller.model()->selectionRect(); }));
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+c")});
    ASSERT_TRUE(waitForOutcome());
    ASSERT_EQ(outcome->kind, SelectionOutcome::Kind::copy);
    // The outcome carries the selected pixels; the capture flow's copy path
    // (the clipboard itself) is tested end to end in AreaCapture.CtrlCPuts...
    EXPECT_EQ(outcome->image.convertToFormat(QImage::Format_RGB32),
              frozen.copy(100, 100, 100, 50).convertToFormat(QImage::Format_RGB32));
}

TEST_F(OverlayX11Test, EscGivesTheFocusBackToTheWindowThatHadIt)
{
    const quint32 helper = openHelper(QRect(200, 200, 300, 200), QStringLiteral("#20A040"));
    ASSERT_EQ(X11Windows::activeWindow(), helper);
    present();
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(outcome->kind, SelectionOutcome::Kind::cancelled);
    EXPECT_TRUE(testsupport::waitUntil([&] { return X11Windows::activeWindow() == helper; }, 5000))
        << "active window is " << X11Windows::activeWindow();
}

TEST_F(OverlayX11Test, HoveringAWindowAndClickingSelectsItsFrame)
{
    const quint32 helper = openHelper(QRect(600, 400, 400, 300), QStringLiteral("#C04080"));
    QRect frame;
    for (const auto &w : X11Windows::stackedWindows())
        if (w.id == helper)
            frame = w.frame;
    ASSERT_TRUE(frame.isValid());
    present();
    ASSERT_TRUE(controller.model()->isWindowPickMode());
    xdotool({QStringLiteral("mousemove"), QStringLiteral("800"), QStringLiteral("550")});
    ASSERT_TRUE(testsupport::waitUntil([&] { return controller.model()->hoveredWindowRect().has_value(); }, 5000));
    EXPECT_EQ(controller.model()->hoveredWindowRect(), QRectF(frame));
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(testsupport::waitUntil([&] { return controller.model()->selectionRect().has_value(); }));
    EXPECT_EQ(controller.model()->selectionRect(), QRectF(frame));
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(outcome->image.convertToFormat(QImage::Format_RGB32),
              frozen.copy(frame).convertToFormat(QImage::Format_RGB32));
}

TEST_F(OverlayX11Test, RAndHCopyTheColourUnderTheLoupe)
{
    openHelper(QRect(300, 300, 300, 300), QStringLiteral("#3366CC"));
    for (auto [key, expected] : {std::pair{QStringLiteral("h"), QStringLiteral("#3366CC")},
                                 std::pair{QStringLiteral("r"), QStringLiteral("rgb(51, 102, 204)")}}) {
        present();
        xdotool({QStringLiteral("mousemove"), QStringLiteral("450"), QStringLiteral("450")});
        ASSERT_TRUE(testsupport::waitUntil([&] { return QCursor::pos() == QPoint(450, 450); }));
        xdotool({QStringLiteral("key"), key});
        ASSERT_TRUE(waitForOutcome());
        EXPECT_EQ(outcome->kind, SelectionOutcome::Kind::cancelled);
        EXPECT_EQ(run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                                QStringLiteral("-o")}),
                  expected);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(OverlayX11Test, WithoutTheKeyboardTheSessionEndsInsteadOfTrappingTheUser)
{
    QStringList toasts;
    controller.showToast = [&](const QString &text, const QString &, std::optional<QColor>) { toasts << text; };
    openHelper(QRect(300, 300, 200, 100), QStringLiteral("#808020"), {QStringLiteral("grab-keyboard")});
    // The helper's grab is in place once our own attempt is refused.
    ASSERT_TRUE(testsupport::waitUntil([] {
        QWidget probe;
        probe.setGeometry(0, 0, 10, 10);
        probe.show();
        const bool free = X11Windows::grabKeyboard(probe.windowHandle());
        if (free)
            X11Windows::ungrabKeyboard();
        return !free;
    }, 10000));
    frozen = screen->grabWindow(0).toImage();
    controller.present({{screen, frozen}}, [this](SelectionOutcome o) { outcome = std::move(o); });
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(outcome->kind, SelectionOutcome::Kind::cancelled);
    EXPECT_TRUE(controller.windows().isEmpty()) << "the full-screen overlay stayed up without the keyboard";
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_TRUE(toasts.first().contains(QStringLiteral("键盘")));
}

TEST_F(OverlayX11Test, AFreshWindowShowsTheStartAsOurOwnFirstPaintDoesBeforeThatPaint)
{
    auto &grabber = platform::X11ScreenGrabber::shared();
    if (!grabber.usesShm())
        GTEST_SKIP() << "needs shared memory";
    // The pointer far from the hint line: a magnifier there would come with
    // our own paint only.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("5"), QStringLiteral("5")});
    const QRect display = screen->geometry();
    std::optional<QImage> picture = grabber.grab(display);
    ASSERT_TRUE(picture);
    {
        // Stripes, so a piece put a pixel off would show; in place, so the
        // server still holds the picture.
        QPainter p(&*picture);
        for (int x = 0; x < display.width(); x += 7)
            p.fillRect(QRect(x, 0, 3, display.height()), QColor::fromHsv(x % 360, 200, 220));
    }
    ASSERT_TRUE(grabber.sharedPixels(*picture));

    controller.present({{screen, *picture}}, [this](SelectionOutcome o) { outcome = std::move(o); });
    ASSERT_EQ(controller.windows().size(), 1);
    KeyableOverlayWindow *window = controller.windows().first();
    auto *view = qobject_cast<SelectionOverlayView *>(window->contentView());
    ASSERT_TRUE(view);
    // Our own paint runs from the event loop, which has not turned yet.
    testsupport::PaintSpy spy;
    view->installEventFilter(&spy);
    const QRegion chrome = view->startChromeRegion();
    ASSERT_FALSE(chrome.isEmpty());
    X11WindowHints::syncWithServer();
    const std::optional<QImage> byServer = grabber.grab(display);
    ASSERT_TRUE(byServer);
    ASSERT_FALSE(spy.painted);

    ASSERT_TRUE(testsupport::waitUntil([&] { return spy.painted; }, 10000));
    QCoreApplication::processEvents();
    X11WindowHints::syncWithServer();
    const std::optional<QImage> byUs = grabber.grab(display);
    ASSERT_TRUE(byUs);

    // The chrome: exactly our pixels, and more than the veiled frame.
    for (const QRect &r : chrome) {
        EXPECT_EQ(byServer->copy(r), byUs->copy(r)) << "chrome piece at " << r.x() << "," << r.y();
        const QImage piece = byServer->copy(r);
        bool text = false;
        for (int y = 0; y < piece.height() && !text; ++y)
            for (int x = 0; x < piece.width() && !text; ++x)
                text = piece.pixel(x, y) != byServer->pixel(r.x() + x, r.top() - 6) &&
                       piece.pixel(x, y) != byServer->pixel(r.x() + x, r.bottom() + 6);
        EXPECT_TRUE(text) << "no hint text drawn at " << r.x() << "," << r.y();
    }
    // Elsewhere the veiled frame, within the veil's rounding.
    for (const QPoint at : {display.center(), QPoint(display.width() - 9, display.height() / 3),
                            QPoint(display.width() / 5, display.height() - 3)}) {
        const QRgb a = byServer->pixel(at), b = byUs->pixel(at);
        EXPECT_LE(qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)), 6)
            << at.x() << "," << at.y();
    }
}

namespace {

// How many pages of the window's backing store are in memory, out of how many.
std::pair<size_t, size_t> residentStorePages(KeyableOverlayWindow &window)
{
    const auto *image = static_cast<const QImage *>(window.backingStore()->paintDevice());
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const auto start = uintptr_t(image->constBits()) & ~(page - 1);
    const size_t pages = (uintptr_t(image->constBits()) + size_t(image->sizeInBytes()) - start + page - 1) / page;
    std::vector<unsigned char> in(pages);
    if (mincore(reinterpret_cast<void *>(start), pages * page, in.data()) != 0)
        return {0, pages};
    return {size_t(std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; })), pages};
}

} // namespace

TEST_F(OverlayX11Test, ASurfaceIsPreparedWholeAndLetGoOfWhenIdle)
{
    KeyableOverlayWindow window(QRect(0, 0, 640, 480));
    window.orderFront();
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.windowHandle()->isExposed(); }));
    window.releaseSurface();   // shown: kept
    window.orderOut();
    window.releaseSurface();
    EXPECT_FALSE(window.hasWarmSurface());

    window.orderFront();
    window.prepareSurface();
    ASSERT_TRUE(window.hasWarmSurface());
    const auto [resident, pages] = residentStorePages(window);
    EXPECT_EQ(resident, pages);
    window.orderOut();
    window.releaseSurface();
    EXPECT_FALSE(window.hasWarmSurface());
    EXPECT_EQ(window.backingStore()->size(), QSize(1, 1));
}
