#pragma once
// The shell shared by the two first-run windows (permission onboarding and
// quick start): an owner keeps at most one open window, builds it through one
// factory, shows a page of fixed width at its natural height, follows the page
// whenever its height changes, and forgets the window when it closes.
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <functional>

class QLabel;

// A page of fixed width whose height is that of its content. It reports its
// size once when first shown and again whenever the size changes.
class OnboardingPage : public QWidget
{
    Q_OBJECT
public:
    explicit OnboardingPage(int pageWidth, QWidget *parent = nullptr);
    QSize naturalSize() const;
    std::function<void(QSize)> onSizeChange;

    // Small builders shared by the pages.
    static QLabel *makeText(const QString &text, double size, QFont::Weight weight, QWidget *parent);

protected:
    bool event(QEvent *event) override;

private:
    void report();
    int m_width;
    QSize m_lastReported;
};

// The frame that keeps the top edge and takes the reported size, or the
// current one when neither side differs by more than 1.
QRect fittedFrame(const QRect &current, const QSize &reported);

// The window of a first-run page: fixed size, stays above ordinary windows,
// a close button and the title its page is named by; its appearance follows
// "QUORVEL_FORCE_APPEARANCE".
QWidget *makeOnboardingWindow();

class OnboardingWindowOwner : public QObject
{
    Q_OBJECT
public:
    // The open window; none once it has been closed (its deletion follows later).
    QWidget *window() const { return isOpen() ? m_window.data() : nullptr; }
    bool isOpen() const { return m_window && m_window->isVisible(); }

protected:
    // The shared show sequence: window, page at its natural size, centred,
    // brought to the front and activated.
    void present(OnboardingPage *page);
    // Follows a page size change; `animate` keeps the top edge and slides,
    // `recentre` centres the window again afterwards.
    void fitWindow(QSize size, bool animate, bool recentre);
    void closeWindow();

    QPointer<QWidget> m_window;
};
