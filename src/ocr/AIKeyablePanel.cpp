#include "ocr/AIKeyablePanel.h"

#include "platform/GlobalInputMonitor.h"
#include "platform/X11Shape.h"
#include "ui/Shapes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QTransform>
#include <QWindow>

AIKeyablePanel::AIKeyablePanel(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint)
{
    setAccessibleName(QStringLiteral("OCR 识别"));
    setWindowTitle(QStringLiteral("OCR 识别"));
    setFocusPolicy(Qt::StrongFocus);
}

AIKeyablePanel::~AIKeyablePanel()
{
    removeMonitors();
}

void AIKeyablePanel::requestDismiss()
{
    if (onDismissRequest)
        onDismissRequest();
}

bool AIKeyablePanel::isOnAnyPanel(const QPoint &globalPos)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *panel = qobject_cast<AIKeyablePanel *>(w);
        if (panel && panel->isVisible() && panel->cardGeometry().contains(globalPos))
            return true;
    }
    return false;
}

void AIKeyablePanel::setCardMargin(int margin)
{
    m_cardMargin = margin;
    applyShape();
}

QRect AIKeyablePanel::cardGeometry() const
{
    return geometry().adjusted(m_cardMargin, m_cardMargin, -m_cardMargin, -m_cardMargin);
}

void AIKeyablePanel::installClickMonitors()
{
    if (!m_localInstalled) {
        qApp->installEventFilter(this);
        m_localInstalled = true;
    }
    if (!m_globalToken) {
        QPointer<AIKeyablePanel> weak(this);
        m_globalToken = GlobalInputMonitor::shared().addListener(
            GlobalInputMonitor::buttonPresses, [weak](const GlobalInputEvent &event) {
                // Left and right buttons only; the wheel is no click.
                if (!weak || (event.detail != 1 && event.detail != 3))
                    return;
                // Also presses into our own other windows arrive here; the
                // local monitor may ask too, and a second request is harmless.
                if (!isOnAnyPanel(event.position))
                    weak->requestDismiss();
            });
    }
}

void AIKeyablePanel::removeMonitors()
{
    if (m_localInstalled) {
        qApp->removeEventFilter(this);
        m_localInstalled = false;
    }
    if (m_globalToken) {
        GlobalInputMonitor::shared().removeListener(m_globalToken);
        m_globalToken = 0;
    }
}

bool AIKeyablePanel::eventFilter(QObject *watched, QEvent *event)
{
    // The local monitor: a press in any window of this application that is not
    // a result panel closes this one. The press still reaches its target.
    if (m_localInstalled && event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        auto *widget = static_cast<QWidget *>(watched);
        if ((mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton)
            && !qobject_cast<AIKeyablePanel *>(widget->window())) {
            // Later, so the press is delivered before the panel goes.
            QPointer<AIKeyablePanel> weak(this);
            QTimer::singleShot(0, this, [weak] {
                if (weak)
                    weak->requestDismiss();
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool AIKeyablePanel::performKeyEquivalent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::ControlModifier)
        return false;
    const char *action = nullptr;
    if (event->key() == Qt::Key_A)
        action = "selectAll";
    else if (event->key() == Qt::Key_C)
        action = "copy";
    if (!action)
        return false;
    QWidget *target = focusWidget();
    if (!target || target->window() != this)
        return false;
    // The text views answer these slots; other controls have no such action.
    return QMetaObject::invokeMethod(target, action);
}

void AIKeyablePanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Never passed on, also while no one handles the request.
        requestDismiss();
        event->accept();
        return;
    }
    if (performKeyEquivalent(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AIKeyablePanel::mousePressEvent(QMouseEvent *event)
{
    // Movable by its background: a press that no control took drags the window.
    if (event->button() == Qt::LeftButton && windowHandle()) {
        windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void AIKeyablePanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyShape();
}

void AIKeyablePanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The X window exists from here on: its input shape can be set.
    applyShape();
}

void AIKeyablePanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Once active the window manager has taken the window: a window manager
    // that frames it copies the input shape onto its frame only when told of
    // a change after that, and a shape set before it watched went unseen.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        applyShape();
}

void AIKeyablePanel::applyShape()
{
    const QRectF card = QRectF(rect()).adjusted(m_cardMargin, m_cardMargin, -m_cardMargin, -m_cardMargin);
    if (card.isEmpty())
        return;
    const QPainterPath outline = continuousRoundedRect(card, 12);
    // An opaque window (no compositor) is cut to the card's rounded outline.
    if (!testAttribute(Qt::WA_TranslucentBackground)) {
        setMask(QRegion(outline.toFillPolygon().toPolygon()));
        return;
    }
    // A blended one keeps its margin visible (the shadow) but takes input on
    // the card only.
    const double ratio = devicePixelRatioF();
    const QRegion input(QTransform::fromScale(ratio, ratio).map(outline).toFillPolygon().toPolygon());
    X11Shape::setInputRects(this, QList<QRect>(input.begin(), input.end()));
}
