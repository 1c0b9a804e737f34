#include "editor/KeyableOverlayWindow.h"

#include "platform/FreshMemory.h"
#include "platform/X11Windows.h"

#include <QBackingStore>
#include <QResizeEvent>
#include <QWindow>

KeyableOverlayWindow::KeyableOverlayWindow(const QRect &geometry, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                          Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(geometry);
}

KeyableOverlayWindow::~KeyableOverlayWindow()
{
    if (m_keyboardGrabbed)
        X11Windows::ungrabKeyboard();
}

void KeyableOverlayWindow::setContentView(QWidget *view)
{
    if (m_content && m_content != view)
        m_content->hide();
    m_content = view;
    view->setParent(this);
    view->setGeometry(rect());
    view->show();
}

void KeyableOverlayWindow::resizeEvent(QResizeEvent *event)
{
    if (m_content)
        m_content->setGeometry(QRect(QPoint(0, 0), event->size()));
    QWidget::resizeEvent(event);
}

void KeyableOverlayWindow::orderFront()
{
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    show();
    raise();
}

bool KeyableOverlayWindow::makeKeyAndOrderFront()
{
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    show();
    raise();
    activateWindow();
    if (m_content)
        m_content->setFocus(Qt::ActiveWindowFocusReason);
    m_keyboardGrabbed = X11Windows::grabKeyboard(windowHandle());
    return m_keyboardGrabbed;
}

void KeyableOverlayWindow::orderOut()
{
    if (m_keyboardGrabbed) {
        X11Windows::ungrabKeyboard();
        m_keyboardGrabbed = false;
    }
    hide();
}

bool KeyableOverlayWindow::hasWarmSurface() const
{
    const QBackingStore *store = testAttribute(Qt::WA_WState_Created) ? backingStore() : nullptr;
    return store && store->size() == size();
}

void KeyableOverlayWindow::prepareSurface()
{
    QBackingStore *store = testAttribute(Qt::WA_WState_Created) ? backingStore() : nullptr;
    if (!store || !isVisible() || store->size() == size())
        return;
    store->resize(size());
    const QPaintDevice *device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return;
    // Read only: the store's pixels are the window system's, never detached.
    const auto *image = static_cast<const QImage *>(device);
    FreshMemory::prefault(const_cast<uchar *>(image->constBits()), size_t(image->sizeInBytes()));
}

void KeyableOverlayWindow::releaseSurface()
{
    if (isVisible() || !testAttribute(Qt::WA_WState_Created))
        return;
    // A whole display's backing store is 8 MB at 1080p and 32 MB at 4K:
    // too much to keep for a capture that may come an hour later. Only the
    // pixels go; the X window stays, since making it again costs the next
    // capture more than the few bytes it holds. The store grows back to the
    // window's size on the next paint.
    if (QBackingStore *store = backingStore())
        store->resize(QSize(1, 1));
}
