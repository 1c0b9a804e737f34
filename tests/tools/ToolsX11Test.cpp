// The tools on the test X server (openbox). Pins: on every desktop, a
// click-through pin lets an XTest click reach the window below, Alt held over
// it brings the mouse back, the monitors come and go with click-through pins,
// Alt held over any pin makes it hold the pointer (Alt+wheel fades it where
// openbox would switch the desktop, Alt+clicks reach it) and lets go on every
// way out, and Ctrl+C on a clicked pin puts its image on the clipboard for
// other programs. The ruler: it holds the keyboard, snaps under the real pointer,
// copies with Ctrl+C and closes on Esc or a right-click.
#include "support/PointerGrab.h"
#include "support/TestSupport.h"
#include "tools/PinContentView.h"
#include "tools/PinPanel.h"
#include "tools/PinWindowManager.h"
#include "editor/KeyableOverlayWindow.h"
#include "tools/RulerController.h"
#include "tools/RulerModel.h"

#include "core/ToastPresenter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace {

bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

bool xdotool(const QStringList &args)
{
    return run(QStringLiteral("xdotool"), args);
}

// Reads the clipboard through xclip while our event loop keeps serving it.
QByteArray xclip(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xclip"), QStringList{QStringLiteral("-selection"), QStringLiteral("clipboard")} + args);
    testsupport::waitUntil([&] { return p.state() == QProcess::NotRunning; }, 10000);
    return p.readAllStandardOutput();
}

// The desktop openbox shows now, from `xdotool get_desktop`.
QString currentDesktop()
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), {QStringLiteral("get_desktop")});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Runs `onShown` with each of our menus as it opens (inside the menu's own
// event loop, where the test's code does not run).
class MenuSpy : public QObject {
public:
    explicit MenuSpy(std::function<void(QMenu *)> onShown) : m_onShown(std::move(onShown))
    {
        qApp->installEventFilter(this);
    }
    ~MenuSpy() override { qApp->removeEventFilter(this); }
    bool shown = false;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (auto *menu = qobject_cast<QMenu *>(watched); menu && event->type() == QEvent::Show) {
            shown = true;
            m_onShown(menu);
        }
        return false;
    }

private:
    std::function<void(QMenu *)> m_onShown;
};

class Probe : public QWidget {
public:
    Probe()
    {
        setWindowTitle(QStringLiteral("probe"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    QList<QPoint> presses;

protected:
    void mousePressEvent(QMouseEvent *e) override { presses << e->globalPosition().toPoint(); }
    void paintEvent(QPaintEvent *) override {}
};

// Counts the mouse presses the server sends a window (to whichever of its
// widgets).
class PressCounter : public QObject {
public:
    explicit PressCounter(QWindow *window) { window->installEventFilter(this); }
    int presses = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        return false;
    }
};

QImage demo(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(200, 80, 40));
    return img;
}

class PinX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::haveX11())
            GTEST_SKIP() << "needs the test X server";
        for (const char *tool : {"xdotool", "xclip"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " missing";
    }
    void TearDown() override
    {
        const QList<PinPanel *> open = PinWindowManager::shared().panels();
        for (PinPanel *p : open)
            p->closePin();
        xdotool({QStringLiteral("keyup"), QStringLiteral("alt")});
    }
    PinPanel *pinAt(const QRect &frame)
    {
        PinWindowManager::shared().pin(demo(frame.width(), frame.height()), QRectF(frame));
        PinPanel *p = PinWindowManager::shared().panels().last();
        EXPECT_TRUE(testsupport::waitUntil([&] { return p->windowHandle() && p->windowHandle()->isExposed(); }, 10000));
        // Let the window manager place it where asked.
        testsupport::waitUntil([&] { return p->geometry() == frame; }, 3000);
        return p;
    }
    void click(QPoint at)
    {
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
    }
    // A click-through pin with the pointer in its middle and Alt held down,
    // the way a user takes one back.
    PinPanel *clickThroughPinWithAltHeld()
    {
        PinPanel *pin = pinAt(QRect(500, 300, 300, 200));
        pin->toggleClickThrough();
        const QPoint inside = pin->geometry().center();
        xdotool({QStringLiteral("mousemove"), QString::number(inside.x()), QString::number(inside.y())});
        xdotool({QStringLiteral("keydown"), QStringLiteral("alt")});
        return pin;
    }
    QString status() const { return PinWindowManager::shared().debugStatus(); }
};

TEST_F(PinX11, ClickThroughPinLetsTheClickReachTheWindowBelow)
{
    Probe probe;
    probe.setGeometry(300, 300, 500, 400);
    probe.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return probe.windowHandle()->isExposed(); }, 10000));
    PinPanel *pin = pinAt(QRect(400, 380, 240, 160));
    const QPoint inside = pin->geometry().center();

    click(inside); // a normal pin takes the click
    testsupport::waitUntil([&] { return !probe.presses.isEmpty(); }, 1000);
    EXPECT_TRUE(probe.presses.isEmpty());

    // On every desktop.
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(pin->winId()),
                                          QStringLiteral("_NET_WM_DESKTOP")});
    xprop.waitForFinished(5000);
    const QString props = QString::fromUtf8(xprop.readAllStandardOutput());
    // openbox has no sticky state (it is not in its _NET_SUPPORTED and it
    // drops it); "all desktops" is what makes a window sticky there.
    EXPECT_TRUE(props.contains(QStringLiteral("_NET_WM_DESKTOP(CARDINAL) = 4294967295"))) << props.toStdString();

    pin->toggleClickThrough();
    EXPECT_EQ(status(), QStringLiteral("ignoresMouse=true monitors=2"));
    click(inside + QPoint(10, 10));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !probe.presses.isEmpty(); }, 5000))
        << "the window manager's frame kept the click";
    EXPECT_EQ(probe.presses.last(), inside + QPoint(10, 10));
}

TEST_F(PinX11, AltOverAClickThroughPinTakesTheMouseAgain)
{
    Probe below;
    below.setGeometry(400, 200, 500, 400);
    below.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return below.windowHandle()->isExposed(); }, 10000));
    PinPanel *pin = clickThroughPinWithAltHeld();
    PressCounter pinPresses(pin->windowHandle());
    const QPoint inside = pin->geometry().center();
    // With Alt held the pin holds the pointer, so an Alt+click reaches it:
    // not the window below, nor the window manager's Alt+click binding.
    ASSERT_TRUE(testsupport::waitUntil([] { return !testsupport::pointerIsFree(); }, 5000))
        << "the pin did not take the pointer";
    EXPECT_TRUE(pin->state().isTemporarilySolid());
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(testsupport::waitUntil([&] { return pinPresses.presses > 0; }, 5000)) << "the pin did not get the click";
    EXPECT_TRUE(below.presses.isEmpty());

    // Alt let go: once its grace is over, clicks pass through the pin again.
    xdotool({QStringLiteral("keyup"), QStringLiteral("alt")});
    ASSERT_TRUE(testsupport::waitUntil([&] { return !pin->state().isTemporarilySolid(); },
                                       PinWindowManager::solidAfterAltMs + 5000));
    QGuiApplication::sync(); // the emptied input region is on the server before the click
    click(inside + QPoint(10, 10));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !below.presses.isEmpty(); }, 5000)) << "the pin kept the click";
    EXPECT_EQ(below.presses.last(), inside + QPoint(10, 10));

    // Alt held away from the pin changes nothing: nobody takes the pointer
    // and the pin stays see-through.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("50"), QStringLiteral("900")});
    xdotool({QStringLiteral("keydown"), QStringLiteral("alt")});
    testsupport::waitUntil([] { return false; }, 300);
    EXPECT_TRUE(testsupport::pointerIsFree());
    EXPECT_FALSE(pin->state().isTemporarilySolid());
}

TEST_F(PinX11, AClickThroughPinComesBackWithoutAltHeldAndCloses)
{
    // openbox keeps Alt+click, Alt+double-click and Alt+wheel for itself:
    // Alt pressed and let go over the pin leaves it solid for a plain
    // double-click, which closes it.
    PinPanel *pin = pinAt(QRect(500, 300, 300, 200));
    pin->toggleClickThrough();
    const QPoint inside = pin->geometry().center();
    xdotool({QStringLiteral("mousemove"), QString::number(inside.x()), QString::number(inside.y())});
    xdotool({QStringLiteral("key"), QStringLiteral("alt")});
    ASSERT_TRUE(testsupport::waitUntil([&] { return status() == QStringLiteral("ignoresMouse=false monitors=2"); }, 3000))
        << status().toStdString();
    xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")});
    EXPECT_TRUE(testsupport::waitUntil([] { return PinWindowManager::shared().panels().isEmpty(); }, 5000))
        << status().toStdString();

    // Away from the pin the grace ends at once.
    pin = pinAt(QRect(500, 300, 300, 200));
    pin->toggleClickThrough();
    xdotool({QStringLiteral("key"), QStringLiteral("alt")});
    ASSERT_TRUE(testsupport::waitUntil([&] { return pin->state().isTemporarilySolid(); }, 3000));
    xdotool({QStringLiteral("mousemove"), QStringLiteral("50"), QStringLiteral("900")});
    EXPECT_TRUE(testsupport::waitUntil([&] { return status() == QStringLiteral("ignoresMouse=true monitors=2"); }, 3000))
        << status().toStdString();
    // The tray's way back: every pin takes the mouse again.
    PinWindowManager::shared().endClickThrough();
    EXPECT_EQ(status(), QStringLiteral("ignoresMouse=false monitors=0"));
    EXPECT_FALSE(pin->state().isClickThrough());
}

TEST_F(PinX11, AltWheelOverAPinFadesItAndLeavesTheCurrentDesktop)
{
    // openbox's stock bindings turn Alt+wheel over any frame into a desktop
    // switch; over a pin, plain or click-through, it fades the pin instead.
    struct Case {
        const char *name;
        bool clickThrough;
        bool altBeforeEntering;
    };
    for (const Case &c : {Case{"Alt pressed over a pin", false, false},
                          Case{"pointer enters a pin with Alt held", false, true},
                          Case{"Alt pressed over a click-through pin", true, false}}) {
        SCOPED_TRACE(c.name);
        PinPanel *pin = pinAt(QRect(500, 300, 300, 200));
        if (c.clickThrough)
            pin->toggleClickThrough();
        const QString desktop = currentDesktop();
        ASSERT_FALSE(desktop.isEmpty());
        const QPoint inside = pin->geometry().center();
        if (c.altBeforeEntering) {
            xdotool({QStringLiteral("mousemove"), QStringLiteral("50"), QStringLiteral("900")});
            xdotool({QStringLiteral("keydown"), QStringLiteral("alt")});
        }
        xdotool({QStringLiteral("mousemove"), QString::number(inside.x()), QString::number(inside.y())});
        if (!c.altBeforeEntering)
            xdotool({QStringLiteral("keydown"), QStringLiteral("alt")});
        ASSERT_TRUE(testsupport::waitUntil([&] { return PinWindowManager::shared().heldPin() == pin; }, 5000));
        xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("5")});
        EXPECT_TRUE(testsupport::waitUntil([&] { return std::abs(pin->state().opacity() - 0.9) < 1e-9; }, 5000))
            << pin->state().opacity();
        xdotool({QStringLiteral("keyup"), QStringLiteral("alt")});
        EXPECT_TRUE(testsupport::waitUntil([] { return !PinWindowManager::shared().heldPin(); }, 5000));
        EXPECT_TRUE(testsupport::waitUntil(testsupport::pointerIsFree, 5000));
        EXPECT_EQ(currentDesktop(), desktop);
        // Without Alt the wheel zooms, as before.
        const QSize before = pin->size();
        xdotool({QStringLiteral("click"), QStringLiteral("4")});
        EXPECT_TRUE(testsupport::waitUntil([&] { return pin->size().width() > before.width(); }, 5000));
        pin->closePin();
    }
}

TEST_F(PinX11, AClickThroughPinIsTakenBackFromItsMenuWithAltHeld)
{
    // Alt+right-click opens the pin's menu and Alt+click picks 关闭点击穿透;
    // the menu had the pointer meanwhile, and with Alt still held the pin
    // takes it back, so Alt+wheel fades it.
    const QString desktop = currentDesktop();
    PinPanel *pin = clickThroughPinWithAltHeld();
    const QPoint inside = pin->geometry().center();
    ASSERT_TRUE(testsupport::waitUntil([&] { return PinWindowManager::shared().heldPin() == pin; }, 5000));
    MenuSpy spy([](QMenu *menu) {
        for (QAction *action : menu->actions())
            if (action->text() == QStringLiteral("关闭点击穿透")) {
                const QPoint at = menu->mapToGlobal(menu->actionGeometry(action).center());
                QProcess::startDetached(QStringLiteral("xdotool"),
                                        {QStringLiteral("sleep"), QStringLiteral("0.5"), QStringLiteral("mousemove"),
                                         QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                                         QStringLiteral("1")});
            }
    });
    xdotool({QStringLiteral("click"), QStringLiteral("3")});
    ASSERT_TRUE(testsupport::waitUntil([&] { return spy.shown && !QApplication::activePopupWidget(); }, 10000))
        << "Alt+right-click did not open the pin's menu";
    EXPECT_FALSE(pin->state().isClickThrough());
    xdotool({QStringLiteral("mousemove"), QString::number(inside.x()), QString::number(inside.y())});
    ASSERT_TRUE(testsupport::waitUntil([&] { return !testsupport::pointerIsFree(); }, 5000)) << "the pin did not take the pointer back";
    xdotool({QStringLiteral("click"), QStringLiteral("5")});
    EXPECT_TRUE(testsupport::waitUntil([&] { return std::abs(pin->state().opacity() - 0.95) < 1e-9; }, 5000))
        << pin->state().opacity();
    xdotool({QStringLiteral("keyup"), QStringLiteral("alt")});
    EXPECT_TRUE(testsupport::waitUntil([] { return testsupport::pointerIsFree(); }, 5000));
    EXPECT_EQ(currentDesktop(), desktop);
}

TEST_F(PinX11, AClickThroughPinClosedWithAltHeldLetsThePointerGo)
{
    PinPanel *pin = clickThroughPinWithAltHeld();
    ASSERT_TRUE(testsupport::waitUntil([&] { return PinWindowManager::shared().heldPin() == pin; }, 5000));
    // Leaving the pin with Alt still held lets the pointer go; coming back takes it again.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("50"), QStringLiteral("900")});
    EXPECT_TRUE(testsupport::waitUntil([] { return !PinWindowManager::shared().heldPin(); }, 5000));
    EXPECT_TRUE(testsupport::waitUntil(testsupport::pointerIsFree, 5000));
    const QAbstractButton *close = pin->contentView()->closeButton();
    const QPoint onClose = close->mapToGlobal(close->rect().center());
    xdotool({QStringLiteral("mousemove"), QString::number(onClose.x()), QString::number(onClose.y())});
    ASSERT_TRUE(testsupport::waitUntil([&] { return PinWindowManager::shared().heldPin() == pin && close->isVisible(); }, 5000));
    // Alt+click on the close button reaches the pin, not the window manager.
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(testsupport::waitUntil([] { return PinWindowManager::shared().panels().isEmpty(); }, 5000));
    EXPECT_TRUE(testsupport::waitUntil(testsupport::pointerIsFree, 5000)) << "the closed pin kept the pointer while Alt is still held";
    xdotool({QStringLiteral("keyup"), QStringLiteral("alt")});
}

TEST_F(PinX11, ClosingTwoClickThroughPinsKeepsThenRemovesTheMonitors)
{
    PinPanel *a = pinAt(QRect(100, 100, 200, 100));
    PinPanel *b = pinAt(QRect(400, 100, 200, 100));
    a->toggleClickThrough();
    b->toggleClickThrough();
    a->closePin();
    EXPECT_EQ(status(), QStringLiteral("ignoresMouse=true monitors=2"));
    b->closePin();
    EXPECT_EQ(PinWindowManager::shared().optionMonitorCount(), 0);
}

TEST_F(PinX11, CtrlCOnAClickedPinFillsTheClipboard)
{
    PinPanel *pin = pinAt(QRect(600, 500, 160, 120));
    click(pin->geometry().center());
    ASSERT_TRUE(testsupport::waitUntil([&] { return pin->isActiveWindow(); }, 5000)) << "the click did not focus the pin";
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+c")});
    QImage copied;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const QByteArray targets = xclip({QStringLiteral("-t"), QStringLiteral("TARGETS"), QStringLiteral("-o")});
        if (!targets.contains("image/png"))
            return false;
        copied = QImage::fromData(xclip({QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-o")}), "PNG");
        return !copied.isNull();
    }, 10000));
    EXPECT_EQ(copied.size(), QSize(160, 120));
    EXPECT_EQ(QColor(copied.pixel(10, 10)), QColor(200, 80, 40));
    // Digits reach the focused pin too.
    xdotool({QStringLiteral("key"), QStringLiteral("3")});
    EXPECT_TRUE(testsupport::waitUntil([&] { return std::abs(pin->state().opacity() - 0.3) < 1e-9; }, 5000));
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(testsupport::waitUntil([] { return PinWindowManager::shared().panels().isEmpty(); }, 5000));
}

class RulerX11 : public PinX11 {
protected:
    void SetUp() override
    {
        PinX11::SetUp();
        if (IsSkipped())
            return;
        QScreen *screen = QGuiApplication::primaryScreen();
        QImage frame(screen->geometry().size() * screen->devicePixelRatio(), QImage::Format_RGB32);
        frame.fill(QColor(20, 20, 30));
        for (int y = 200; y < 320; ++y)
            for (int x = 300; x < 460; ++x)
                frame.setPixel(x, y, qRgb(240, 200, 40));
        RulerController::shared().present(frame, screen);
        ASSERT_TRUE(RulerController::shared().isPresented());
        ASSERT_TRUE(testsupport::waitUntil([] {
            return RulerController::shared().window()->windowHandle()->isExposed();
        }, 10000));
    }
    void TearDown() override
    {
        RulerController::shared().dismiss();
        PinX11::TearDown();
    }
    static bool shown() { return RulerController::shared().isPresented(); }
};

TEST_F(RulerX11, HoverSnapsUnderThePointerAndCtrlCCopiesAndCloses)
{
    EXPECT_TRUE(RulerController::shared().window()->isKeyWindow()) << "no keyboard grab";
    xdotool({QStringLiteral("mousemove"), QStringLiteral("350"), QStringLiteral("250")});
    ASSERT_TRUE(testsupport::waitUntil([] {
        return RulerController::shared().model()->snappedReading() == QStringLiteral("160 × 120 px");
    }, 5000));
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+c")});
    EXPECT_TRUE(testsupport::waitUntil([] { return !shown(); }, 5000));
    EXPECT_EQ(QString::fromUtf8(xclip({QStringLiteral("-o")})), QStringLiteral("160 × 120 px"));
}

TEST_F(RulerX11, EscCloses)
{
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(testsupport::waitUntil([] { return !shown(); }, 5000));
}

TEST_F(RulerX11, RightClickClosesAndIsNotPassedOn)
{
    xdotool({QStringLiteral("mousemove"), QStringLiteral("600"), QStringLiteral("600")});
    xdotool({QStringLiteral("click"), QStringLiteral("3")});
    EXPECT_TRUE(testsupport::waitUntil([] { return !shown(); }, 5000));
}

TEST(RulerX11Grab, AKeyboardHeldElsewhereClosesTheRulerWithAToast)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the test X server";
    // Another client holds the keyboard, as a locked screen or a game would.
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_grab_keyboard_reply_t *grab = xcb_grab_keyboard_reply(
        other, xcb_grab_keyboard(other, 1, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    ASSERT_TRUE(grab && grab->status == XCB_GRAB_STATUS_SUCCESS);
    free(grab);

    QStringList toasts;
    const auto conn = QObject::connect(&ToastPresenter::shared(), &ToastPresenter::shown,
                                       [&](const QString &t, const QString &) { toasts << t; });
    QScreen *screen = QGuiApplication::primaryScreen();
    QImage frame(screen->geometry().size() * screen->devicePixelRatio(), QImage::Format_RGB32);
    frame.fill(QColor(20, 20, 30));
    RulerController::shared().present(frame, screen);
    QObject::disconnect(conn);
    xcb_disconnect(other);
    EXPECT_FALSE(RulerController::shared().isPresented());
    EXPECT_EQ(toasts, QStringList{QStringLiteral("无法取得键盘 · 测距已关闭，请关闭占用键盘的程序后重试")});
    // With the keyboard free again the ruler opens as usual.
    RulerController::shared().present(frame, screen);
    EXPECT_TRUE(RulerController::shared().isPresented());
    RulerController::shared().dismiss();
}

} // namespace
