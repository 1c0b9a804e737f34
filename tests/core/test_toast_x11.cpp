// On the private X server of scripts/test-env.sh: the toast is an
// override-redirect window that never takes focus, and it turns translucent
// (with room for its shadow) only while a compositing manager is present.
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "core/ToastPresenter.h"
#include "platform/X11Desktop.h"
#include "support/TestSupport.h"

namespace {

xcb_connection_t *connection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t atom(const QByteArray &name)
{
    xcb_connection_t *c = connection();
    auto *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return a;
}

// Owns _NET_WM_CM_S<n> the way a compositing manager announces itself.
class FakeCompositor {
public:
    FakeCompositor()
    {
        xcb_connection_t *c = connection();
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        m_window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(c, m_window, atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
        xcb_flush(c);
    }
    ~FakeCompositor()
    {
        xcb_destroy_window(connection(), m_window);
        xcb_flush(connection());
    }

private:
    xcb_window_t m_window;
};

bool overrideRedirect(WId id)
{
    xcb_connection_t *c = connection();
    auto *reply = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(id)), nullptr);
    const bool result = reply && reply->override_redirect;
    free(reply);
    return result;
}

} // namespace

TEST(ToastX11, OpaqueWithoutCompositorTranslucentWithOne)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the X server of scripts/test-env.sh";
    QCursor::setPos(200, 200);
    ToastPresenter &toasts = ToastPresenter::shared();
    QScreen *screen = X11Desktop::screenUnderMouse();
    ASSERT_TRUE(screen);
    const int bottom = screen->geometry().y() + screen->geometry().height();

    ASSERT_FALSE(X11Desktop::compositorActive()); // openbox does not composite
    toasts.show(QStringLiteral("已复制"), QStringLiteral("checkmark.circle"));
    QWidget *opaque = toasts.window();
    ASSERT_TRUE(opaque);
    ASSERT_TRUE(testsupport::waitUntil([&] { return opaque->isVisible(); }));
    EXPECT_TRUE(overrideRedirect(opaque->winId()));
    EXPECT_FALSE(opaque->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(opaque->geometry().bottom() + 1, bottom - 160);
    EXPECT_FALSE(opaque->isActiveWindow());

    {
        FakeCompositor compositor;
        ASSERT_TRUE(testsupport::waitUntil([] { return X11Desktop::compositorActive(); }));
        toasts.show(QStringLiteral("已保存到 Quorvel"), QStringLiteral("square.and.arrow.down"));
        QWidget *translucent = toasts.window();
        ASSERT_TRUE(translucent);
        EXPECT_TRUE(translucent->testAttribute(Qt::WA_TranslucentBackground));
        // The window keeps 40 px around the capsule for the shadow.
        EXPECT_EQ(translucent->geometry().bottom() + 1, bottom - 120);
        EXPECT_NEAR(translucent->geometry().center().x(), screen->geometry().center().x(), 1);
    }
    EXPECT_TRUE(testsupport::waitUntil([] { return !X11Desktop::compositorActive(); }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return toasts.window() == nullptr; }, 5000));
}
