#include "ui/ThemeTextField.h"

#include "ui/Shapes.h"
#include "ui/Symbol.h"
#include "ui/Theme.h"

#include <QEnterEvent>
#include <QLineEdit>
#include <QPainter>
#include <QtMath>

namespace {
constexpr double kFontSize = 13;
constexpr double kSpacing = 5.6;
constexpr double kInsetV = 6;
constexpr double kInsetH = 10;
constexpr int kDefaultWidth = 200;
} // namespace

ThemeTextField::ThemeTextField(const QString &placeholder, const QString &text, const QString &prefixIcon,
                               QWidget *parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_prefixIcon(prefixIcon)
{
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_edit->setFrame(false);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->setFont(Theme::font(kFontSize, Theme::weightRegular));
    m_edit->setPlaceholderText(placeholder);
    m_edit->setText(text);
    m_edit->installEventFilter(this);
    setFocusProxy(m_edit);
    setFocusPolicy(m_edit->focusPolicy());
    connect(m_edit, &QLineEdit::textChanged, this, &ThemeTextField::textChanged);
    applyColors();
    layoutEdit();
}

QString ThemeTextField::text() const { return m_edit->text(); }
void ThemeTextField::setText(const QString &text) { m_edit->setText(text); }
QString ThemeTextField::placeholder() const { return m_edit->placeholderText(); }
void ThemeTextField::setPlaceholder(const QString &placeholder) { m_edit->setPlaceholderText(placeholder); }

void ThemeTextField::setPrefixIcon(const QString &icon)
{
    m_prefixIcon = icon;
    layoutEdit();
    update();
}

bool ThemeTextField::isFocused() const { return m_edit->hasFocus(); }

double ThemeTextField::iconOffset() const
{
    if (m_prefixIcon.isEmpty())
        return 0;
    return symbolBoxSize(kFontSize).width() + kSpacing;
}

int ThemeTextField::editHeight() const
{
    // One text line and the editor's own small margins; the field's
    // insets come on top of that.
    return QFontMetrics(m_edit->font()).height() + 4;
}

QSize ThemeTextField::sizeHint() const
{
    return QSize(kDefaultWidth, std::max(kMinHeight, qCeil(editHeight() + 2 * kInsetV)));
}

QSize ThemeTextField::minimumSizeHint() const
{
    return QSize(qCeil(2 * kInsetH + iconOffset() + 40), sizeHint().height());
}

void ThemeTextField::applyColors()
{
    // The editor paints its own text; hand it the palette's colours for the
    // appearance this field draws with. Its background stays transparent so
    // the field's rounded surface shows through.
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Window, Qt::transparent);
    pal.setColor(QPalette::Text, Theme::text.resolve(this));
    pal.setColor(QPalette::PlaceholderText, Theme::text55.resolve(this));
    pal.setColor(QPalette::Highlight, Theme::accent.withOpacity(0.35).resolve(this));
    pal.setColor(QPalette::HighlightedText, Theme::text.resolve(this));
    m_edit->setPalette(pal);
}

void ThemeTextField::layoutEdit()
{
    const double left = kInsetH + iconOffset();
    const int editH = std::min(editHeight(), height());
    const int y = (height() - editH) / 2;
    m_edit->setGeometry(qRound(left), y, std::max(0, int(width() - left - kInsetH)), editH);
}

void ThemeTextField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    p.fillPath(continuousRoundedRect(r, kRadius), Theme::surface.resolve(this));
    QColor border = Theme::text16.resolve(this);
    if (isFocused())
        border = Theme::accent.resolve(this);
    else if (m_hovered)
        border = Theme::text.withOpacity(0.45).resolve(this);
    strokeInside(p, r, kRadius, border);
    if (!m_prefixIcon.isEmpty()) {
        const QSizeF s = symbolBoxSize(kFontSize);
        const QRectF box(kInsetH, r.center().y() - s.height() / 2, s.width(), s.height());
        drawSymbol(p, m_prefixIcon, box, Theme::text55.resolve(this), kFontSize);
    }
}

void ThemeTextField::resizeEvent(QResizeEvent *event)
{
    layoutEdit();
    QWidget::resizeEvent(event);
}

void ThemeTextField::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void ThemeTextField::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

bool ThemeTextField::event(QEvent *event)
{
    if (isAppearanceChange(event) || event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        applyColors();
    // The editor inside is what a screen reader reaches: it carries the
    // field's name (set on the field, else its placeholder).
    if (event->type() == QEvent::Show || event->type() == QEvent::Polish) {
        const QString name = accessibleName().isEmpty() ? m_edit->placeholderText() : accessibleName();
        if (m_edit->accessibleName() != name)
            m_edit->setAccessibleName(name);
    }
    return QWidget::event(event);
}

bool ThemeTextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}
