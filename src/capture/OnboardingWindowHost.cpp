#include "OnboardingWindowHost.h"

#include "core/AppWindows.h"
#include "platform/X11ToolWindows.h"
#include "ui/Appearance.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>

OnboardingPage::OnboardingPage(int pageWidth, QWidget *parent) : QWidget(parent), m_width(pageWidth)
{
    setFixedWidth(pageWidth);
}

QLabel *OnboardingPage::makeText(const QString &text, double size, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Theme::font(size, weight));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QSize OnboardingPage::naturalSize() const
{
    QLayout *l = layout();
    if (!l)
        return {m_width, sizeHint().height()};
    const int h = l->hasHeightForWidth() ? l->totalHeightForWidth(m_width) : l->totalSizeHint().height();
    return {m_width, h};
}

bool OnboardingPage::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
        report();
    return handled;
}

void OnboardingPage::report()
{
    const QSize size = naturalSize();
    if (size == m_lastReported)
        return;
    m_lastReported = size;
    if (onSizeChange)
        onSizeChange(size);
}

QRect fittedFrame(const QRect &current, const QSize &reported)
{
    if (std::abs(current.height() - reported.height()) <= 1 && std::abs(current.width() - reported.width()) <= 1)
        return current;
    // Qt's y grows downwards: keeping x and y keeps the top edge in place.
    return QRect(current.topLeft(), reported);
}

QWidget *makeOnboardingWindow()
{
    auto *window = new QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint
                                            | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
    AppWindows::markAsAppWindow(window);
    window->setWindowTitle(QString());
    window->resize(480, 320);
    applyAppearanceSwitch(window);
    window->setAutoFillBackground(true);
    return window;
}

void OnboardingWindowOwner::present(OnboardingPage *page)
{
    QWidget *window = makeOnboardingWindow();
    m_window = window;
    // The window is named after its page, so the desktop and a screen reader say which it is.
    window->setWindowTitle(page->accessibleName());
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    const QSize size = page->naturalSize();
    window->setFixedSize(size);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
    window->show();
    // One size only: no maximise button, whatever the window manager.
    X11ToolWindows::makeFixedSize(window->windowHandle());
    window->raise();
    window->activateWindow();
}

void OnboardingWindowOwner::fitWindow(QSize size, bool animate, bool recentre)
{
    QWidget *window = m_window;
    if (!window)
        return;
    const QRect current = window->geometry();
    const QRect target = fittedFrame(current, size);
    if (target == current)
        return;
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    auto lock = [window] { window->setFixedSize(window->size()); };
    if (animate && window->isVisible()) {
        auto *anim = new QPropertyAnimation(window, "geometry", window);
        anim->setDuration(180);
        anim->setStartValue(current);
        anim->setEndValue(target);
        QObject::connect(anim, &QPropertyAnimation::finished, window, lock);
        anim->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
    window->setGeometry(target);
    lock();
    if (recentre) {
        if (QScreen *screen = window->screen())
            window->move(screen->availableGeometry().center() - QPoint(target.width() / 2, target.height() / 2));
    }
}

void OnboardingWindowOwner::closeWindow()
{
    if (m_window)
        m_window->close();
    m_window = nullptr;
}
