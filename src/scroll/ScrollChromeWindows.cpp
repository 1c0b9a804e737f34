#include "scroll/ScrollChromeWindows.h"

#include "platform/X11WindowHints.h"
#include "scroll/ScrollChromeLayout.h"
#include "scroll/ScrollHUDState.h"
#include "ui/Appearance.h"
#include "ui/ChromeBackground.h"
#include "ui/Symbol.h"
#include "ui/Theme.h"
#include "ui/ThemeButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr Qt::WindowFlags chromeFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                        | Qt::WindowDoesNotAcceptFocus;

QLabel *textLabel(const QString &text, double size, const ThemeColor &color, QWidget *parent, bool mono = false)
{
    auto *label = new QLabel(text, parent);
    QFont f = Theme::font(size);
    if (mono)
        f.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color.resolve(Appearance::dark));
    label->setPalette(pal);
    return label;
}

// The symbol at the head of the heads-up panel.
class SymbolMark : public QWidget {
public:
    SymbolMark(QString name, double size, QWidget *parent) : QWidget(parent), m_name(std::move(name)), m_size(size)
    {
        setFixedSize(symbolBoxSize(size).toSize() + QSize(2, 2));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        drawSymbol(p, m_name, rect(), Theme::accent.resolve(Appearance::dark), m_size);
    }

private:
    QString m_name;
    double m_size;
};

// With a compositor the panel floats on its shadow; without one the window is
// opaque and the panel fills it, without a shadow to draw onto.
ChromePanel *framedPanel(QWidget *window)
{
    const bool translucent = setTranslucentWhereComposited(window);
    if (!translucent) {
        window->setAutoFillBackground(true);
        QPalette pal = window->palette();
        pal.setColor(QPalette::Window, Theme::surface.resolve(Appearance::dark));
        window->setPalette(pal);
    }
    auto *panel = new ChromePanel(translucent ? Theme::panelChrome : ChromeStyle{Theme::panelBorder, Theme::clear, 0, 0},
                                  12, window);
    panel->setFill(Theme::surface.withOpacity(0.97));
    return panel;
}

} // namespace

void prepareScrollChrome(QWidget *window, const QRect &globalGeometry, const QRect &cutout)
{
    window->setWindowTitle(scrollChromeTitle);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    setForcedAppearance(window, Appearance::dark);
    window->setGeometry(globalGeometry);
    window->setMask(ScrollChromeLayout::chromeMask(globalGeometry, cutout));
    window->winId();
    X11WindowHints::setSticky(window->windowHandle());
}

// --- Border ---------------------------------------------------------------

ScrollBorderWindow::ScrollBorderWindow(const QRect &cutout)
    : QWidget(nullptr, chromeFlags | Qt::WindowTransparentForInput), m_cutout(cutout)
{
    setAttribute(Qt::WA_TranslucentBackground, false);
}

void ScrollBorderWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::accent.resolve(Appearance::dark));
}

// --- Heads-up panel ---------------------------------------------------------

AutoScrollSwitch::AutoScrollSwitch(ScrollHUDState *state, QWidget *parent) : QAbstractButton(parent), m_state(state)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    connect(state, &ScrollHUDState::changed, this, &AutoScrollSwitch::sync);
    sync();
}

void AutoScrollSwitch::sync()
{
    if (!m_state)
        return;
    const bool running = m_state->isAutoScrolling();
    setText(running ? QStringLiteral("暂停") : QStringLiteral("自动"));
    setAccessibleName(text());
    setToolTip(m_state->autoScrollTip());
    setEnabled(m_state->canAutoScroll());
    updateGeometry();
    update();
}

QSize AutoScrollSwitch::sizeHint() const
{
    const QFontMetricsF fm(Theme::font(12));
    const QSizeF symbol = symbolBoxSize(10);
    return QSize(int(std::ceil(symbol.width() + 2.8 + fm.horizontalAdvance(text()) + 2 * 8.4)),
                 int(std::ceil(std::max(symbol.height(), fm.height()) + 2 * 5.6)));
}

void AutoScrollSwitch::paintEvent(QPaintEvent *)
{
    const bool running = m_state && m_state->isAutoScrolling();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = r.height() / 2;
    p.setBrush(running ? Theme::accent.withOpacity(0.16).resolve(Appearance::dark)
                       : Theme::text07.resolve(Appearance::dark));
    p.setPen(QPen(running ? Theme::accent.withOpacity(0.5).resolve(Appearance::dark)
                          : Theme::text16.resolve(Appearance::dark),
                  1));
    p.drawRoundedRect(r, radius, radius);
    QColor ink = running ? Theme::accent.resolve(Appearance::dark) : Theme::text.resolve(Appearance::dark);
    if (!isEnabled())
        ink.setAlphaF(0.4f);
    const QSizeF symbol = symbolBoxSize(10);
    const QRectF symbolBox(8.4, (height() - symbol.height()) / 2, symbol.width(), symbol.height());
    drawSymbol(p, running ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), symbolBox, ink, 10);
    p.setFont(Theme::font(12));
    p.setPen(ink);
    p.drawText(QRectF(symbolBox.right() + 2.8, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

ScrollHudPanel::ScrollHudPanel(ScrollHUDState *state, std::function<void()> onToggleAuto,
                               std::function<void()> onCancel, std::function<void()> onDone)
    : m_state(state)
{
    setMovableByBackground(false);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_panel = framedPanel(this);
    outer->addWidget(m_panel);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->setContentsMargins(11, 8, 11, 8);
    auto *inner = new QVBoxLayout(m_panel);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addLayout(row);

    row->addWidget(new SymbolMark(QStringLiteral("scroll"), 16, m_panel));
    m_status = textLabel(state->statusText(), 13, Theme::text, m_panel);
    row->addWidget(m_status);
    m_height = textLabel(QString(), 11, Theme::text55, m_panel, true);
    row->addWidget(m_height);
    m_switch = new AutoScrollSwitch(state, m_panel);
    connect(m_switch, &QAbstractButton::clicked, this, [onToggleAuto] { onToggleAuto(); });
    row->addWidget(m_switch);
    m_cancel = new ThemeButton(QStringLiteral("取消"), QString(), ThemeButton::Kind::secondary, 13, m_panel);
    m_cancel->setAccessibleName(QStringLiteral("取消"));
    m_cancel->setFocusPolicy(Qt::NoFocus);
    connect(m_cancel, &QAbstractButton::clicked, this, [onCancel] { onCancel(); });
    row->addWidget(m_cancel);
    m_done = new ThemeButton(QStringLiteral("完成"), QString(), ThemeButton::Kind::primary, 13, m_panel);
    m_done->setAccessibleName(QStringLiteral("完成"));
    m_done->setFocusPolicy(Qt::NoFocus);
    connect(m_done, &QAbstractButton::clicked, this, [onDone] { onDone(); });
    row->addWidget(m_done);

    connect(state, &ScrollHUDState::changed, this, &ScrollHudPanel::sync);
    sync();
    // The status line changes width as it changes text: keep the widest one's
    // room from the start so the panel never has to move.
    QFontMetrics fm(m_status->font());
    int widest = 0;
    for (const QString &s : {ScrollStatus::manual, ScrollStatus::automatic, ScrollStatus::failing,
                             ScrollStatus::full, ScrollStatus::noXTest, ScrollStatus::takenOver})
        widest = std::max(widest, fm.horizontalAdvance(s));
    m_status->setMinimumWidth(widest + 2);
    m_height->setMinimumWidth(QFontMetrics(m_height->font()).horizontalAdvance(QStringLiteral("已拼 40000 px")) + 2);
    resize(sizeHint());
}

void ScrollHudPanel::sync()
{
    if (!m_state)
        return;
    m_status->setText(m_state->statusText());
    m_height->setText(QStringLiteral("已拼 ") + m_state->heightText());
}

QMargins ScrollHudPanel::shadowMargins() const
{
    return chromeShadowMargins(m_panel->chromeStyle());
}

QSize ScrollHudPanel::visibleSize() const
{
    const QMargins m = shadowMargins();
    const QSize whole = sizeHint();
    return QSize(whole.width() - m.left() - m.right(), whole.height() - m.top() - m.bottom());
}

// --- Preview ---------------------------------------------------------------

class ScrollPreviewWindow::Picture : public QWidget {
public:
    Picture(ScrollHUDState *state, QWidget *parent) : QWidget(parent), m_state(state)
    {
        connect(state, &ScrollHUDState::previewChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        p.setClipPath(clip);
        const QImage preview = m_state ? m_state->preview() : QImage();
        if (preview.isNull()) {
            p.setPen(Theme::text55.resolve(Appearance::dark));
            p.setFont(Theme::font(10));
            p.drawText(rect().adjusted(11, 11, -11, -11), Qt::AlignHCenter | Qt::AlignTop,
                       QStringLiteral("等待画面…"));
        } else {
            // Fitted to the width; the newest rows (the bottom) stay in view.
            const double s = double(width()) / preview.width();
            const double h = preview.height() * s;
            const QRectF target(0, std::min(0.0, height() - h), width(), h);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(target, preview);
        }
        p.setClipping(false);
        p.setPen(QPen(Theme::text16.resolve(Appearance::dark), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(clip);
    }

private:
    QPointer<ScrollHUDState> m_state;
};

ScrollPreviewWindow::ScrollPreviewWindow(ScrollHUDState *state, int panelHeight)
    : QWidget(nullptr, chromeFlags | Qt::WindowTransparentForInput), m_state(state)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_panel = framedPanel(this);
    outer->addWidget(m_panel);
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    auto *header = new QHBoxLayout;
    header->addWidget(textLabel(QStringLiteral("长图预览"), 10, Theme::text55, m_panel));
    header->addStretch(1);
    m_height = textLabel(state->heightText(), 10, Theme::text55, m_panel, true);
    header->addWidget(m_height);
    column->addLayout(header);
    column->addWidget(new Picture(state, m_panel), 1);
    connect(state, &ScrollHUDState::changed, this, [this] {
        if (m_state)
            m_height->setText(m_state->heightText());
    });
    const QMargins m = shadowMargins();
    resize(ScrollChromeLayout::previewWidth + m.left() + m.right(), panelHeight + m.top() + m.bottom());
}

QMargins ScrollPreviewWindow::shadowMargins() const
{
    return chromeShadowMargins(m_panel->chromeStyle());
}
