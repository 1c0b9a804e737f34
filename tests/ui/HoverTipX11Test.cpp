// Hover tips on a real X server: over an override-redirect window that holds
// no keyboard focus (as the capture overlay does), driven by the real pointer.
#include "ui/HoverTip.h"
#include "ui/ThemeButton.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace {

xcb_connection_t *connection()
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

bool overrideRedirect(WId window)
{
    xcb_connection_t *c = connection();
    xcb_get_window_attributes_reply_t *reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(window)), nullptr);
    const bool result = reply && reply->override_redirect;
    free(reply);
    return result;
}

// Position of a top-level window in the root's stacking order (higher is on top).
int stackIndex(WId window)
{
    xcb_connection_t *c = connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree)
        return -1;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    const int n = xcb_query_tree_children_length(tree);
    int index = -1;
    for (int i = 0; i < n; ++i) {
        if (children[i] == xcb_window_t(window))
            index = i;
    }
    free(tree);
    return index;
}

TEST(HoverTipX11, ShowsAboveAnOverrideRedirectOverlayWithoutTakingFocus)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs an X server";
    QWidget overlayWindow(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint
                                       | Qt::WindowStaysOnTopHint);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    overlayWindow.setGeometry(screen);
    auto *button = new ThemeButton(QStringLiteral("撤销"), {}, ThemeButton::Kind::secondary, 13, &overlayWindow);
    button->setGeometry(200, 200, 80, 28);
    setHoverTip(button, QStringLiteral("撤销上一步"));
    auto *overlay = new HoverTipOverlay(&overlayWindow);
    overlayWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&overlayWindow));
    ASSERT_TRUE(overrideRedirect(overlayWindow.windowHandle()->winId()));
    QWindow *focusBefore = QGuiApplication::focusWindow();

    QCursor::setPos(overlayWindow.mapToGlobal(button->geometry().center()));
    ASSERT_TRUE(testsupport::waitUntil([&] { return overlay->isShowing(); }, 10000));
    QWidget *bubble = overlay->bubble();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bubble));
    EXPECT_TRUE(overrideRedirect(bubble->windowHandle()->winId()));
    EXPECT_GT(stackIndex(bubble->windowHandle()->winId()), stackIndex(overlayWindow.windowHandle()->winId()));
    EXPECT_EQ(bubble->geometry().top(), button->mapToGlobal(QPoint(0, 0)).y() + button->height() + 6);
    EXPECT_EQ(QGuiApplication::focusWindow(), focusBefore);

    // Leaving the button with the real pointer hides it again.
    QCursor::setPos(overlayWindow.mapToGlobal(QPoint(600, 600)));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !overlay->isShowing(); }, 10000));
}

} // namespace
