// The floating panel base: first clicks reach its controls, and only a
// movable-by-background panel follows a drag (by hand here: the offscreen
// platform has no window manager to move it).
#include "ui/FloatingPanel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

void send(QWidget *w, QEvent::Type type, QPoint local)
{
    const QPointF global = w->mapToGlobal(QPointF(local));
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(local), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

struct Panel {
    FloatingPanel panel;
    QPushButton *button;
    int clicks = 0;
    Panel()
    {
        auto *layout = new QVBoxLayout(&panel);
        button = new QPushButton(QStringLiteral("完成"), &panel);
        button->setAccessibleName(QStringLiteral("完成"));
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        panel.setGeometry(100, 100, 200, 80);
        panel.show();
    }
};

} // namespace

TEST(FloatingPanel, NeverTakesTheFocusAndStaysOnTop)
{
    Panel p;
    const Qt::WindowFlags f = p.panel.windowFlags();
    EXPECT_TRUE(f & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(f & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(f & Qt::FramelessWindowHint);
    EXPECT_TRUE(p.panel.testAttribute(Qt::WA_ShowWithoutActivating));
}

TEST(FloatingPanel, DragsOnlyWhenMovableByBackground)
{
    for (bool movable : {false, true}) {
        Panel p;
        p.panel.setMovableByBackground(movable);
        const QPoint start = p.panel.pos();
        send(&p.panel, QEvent::MouseButtonPress, QPoint(5, 5));
        EXPECT_EQ(p.panel.hasPendingDrag(), movable);
        send(&p.panel, QEvent::MouseMove, QPoint(35, 25));
        send(&p.panel, QEvent::MouseMove, QPoint(45, 35));
        send(&p.panel, QEvent::MouseButtonRelease, QPoint(45, 35));
        EXPECT_EQ(p.panel.pos() != start, movable) << movable;
        EXPECT_FALSE(p.panel.hasPendingDrag());
    }
}

TEST(FloatingPanel, AClickWithoutMovementLeavesNoPendingDragAndReachesTheButton)
{
    Panel p;
    p.panel.setMovableByBackground(true);
    const QPoint start = p.panel.pos();
    const QPoint centre = p.button->rect().center();
    send(p.button, QEvent::MouseButtonPress, centre);
    EXPECT_TRUE(p.panel.hasPendingDrag());  // the press on the control counts for a drag too
    send(p.button, QEvent::MouseButtonRelease, centre);
    EXPECT_EQ(p.clicks, 1);
    EXPECT_FALSE(p.panel.hasPendingDrag());
    // A drag with no new press does not move the window.
    send(&p.panel, QEvent::MouseMove, QPoint(60, 60));
    EXPECT_EQ(p.panel.pos(), start);
}
