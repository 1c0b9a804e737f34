#include "editor/toolbar/PropertyBar.h"

#include "editor/toolbar/BarStyle.h"
#include "editor/toolbar/ChipFormat.h"
#include "editor/toolbar/PropertyChips.h"
#include "editor/toolbar/ToolbarSession.h"
#include "ui/HoverTip.h"
#include "ui/PaintedAccessible.h"
#include "ui/PercentText.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {


class Separator : public QWidget {
public:
    explicit Separator(QWidget *parent) : QWidget(parent) { setFixedSize(1, 18); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), BarStyle::ink(0.16));
    }
};

// A field projection of the session's active style: reading gives one field,
// writing replaces the style with a copy that differs in that field only.
template <typename T>
std::function<T()> getter(ToolbarSession *s, T AnnotationStyle::*field)
{
    return [s, field] { return s->activeStyle().*field; };
}
template <typename T>
std::function<void(T)> setter(ToolbarSession *s, T AnnotationStyle::*field)
{
    return [s, field](T v) {
        AnnotationStyle style = s->activeStyle();
        style.*field = v;
        s->setActiveStyle(style);
    };
}

} // namespace

// ---------------------------------------------------------------------------

ColorSwatchRow::ColorSwatchRow(ToolbarSession *session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // One of five: each swatch a radio button, "颜色 1" to "颜色 5".
    PaintedAccessibleSpec a11y;
    a11y.role = QAccessible::Grouping;
    a11y.name = [] { return QStringLiteral("颜色"); };
    a11y.items = [this] {
        QList<PaintedAccessibleItem> items;
        for (int i = 0; i < 5; ++i)
            items.append({QStringLiteral("颜色 %1").arg(i + 1), QAccessible::RadioButton, swatchRect(i),
                          m_session->activeStyle().colorIndex == i});
        return items;
    };
    a11y.pressItem = [this](int index) { choose(index); };
    setPaintedAccessible(this, std::move(a11y));
}

QRect ColorSwatchRow::swatchRect(int index) const { return QRect(int(std::round(index * (24 + 2.8))), 0, 24, 24); }

QSize ColorSwatchRow::sizeHint() const { return QSize(swatchRect(4).right() + 1, 24); }

void ColorSwatchRow::choose(int index)
{
    AnnotationStyle style = m_session->activeStyle();
    style.colorIndex = index;
    m_session->setActiveStyle(style);
    update();
}

void ColorSwatchRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qint64 current = m_session->activeStyle().colorIndex;
    for (int i = 0; i < 5; ++i) {
        const QRectF r = swatchRect(i);
        if (i == current)
            BarStyle::strokeInside(p, r, 7, BarStyle::accent(), 1.5);
        BarStyle::fillRounded(p, QRectF(r.center().x() - 9, r.center().y() - 9, 18, 18), 5, Theme::annotationColor(i));
    }
}

void ColorSwatchRow::mouseReleaseEvent(QMouseEvent *event)
{
    for (int i = 0; i < 5; ++i)
        if (swatchRect(i).contains(event->position().toPoint()))
            choose(i);
    event->accept();
}

// ---------------------------------------------------------------------------

PinToggle::PinToggle(ToolbarSession *session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setToolTip(QStringLiteral("常驻属性条"));
    setHoverTip(this, QStringLiteral("常驻属性条"));
    setFixedSize(18, 18);
    PaintedAccessibleSpec a11y;
    a11y.checked = [this] { return std::optional<bool>(m_session->isPinned()); };
    a11y.press = [this] { toggle(); };
    setPaintedAccessible(this, std::move(a11y));
}

QString PinToggle::symbol() const { return m_session->isPinned() ? QStringLiteral("pin.fill") : QStringLiteral("pin"); }

QSize PinToggle::sizeHint() const { return QSize(18, 18); }

void PinToggle::toggle()
{
    m_session->setPinned(!m_session->isPinned());
    update();
}

void PinToggle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    BarStyle::paintSymbol(p, QRectF(rect()).adjusted(2, 2, -2, -2), symbol(),
                          m_session->isPinned() ? BarStyle::accent() : BarStyle::ink(0.55));
}

void PinToggle::mouseReleaseEvent(QMouseEvent *event)
{
    if (rect().contains(event->position().toPoint()))
        toggle();
    event->accept();
}

// ---------------------------------------------------------------------------

QString PropertyBar::chipKey(const QString &field) { return QStringLiteral("annotationStyle.") + field; }

PropertyBar::PropertyBar(AnnotationTool tool, ToolbarSession *session, QWidget *parent)
    : QWidget(parent), m_tool(tool), m_session(session)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    BarStyle::applyBarShadow(this);
    build();
}

void PropertyBar::build()
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(11, 7, 11, 7);
    row->setSpacing(8); // 8.4 pt; layouts space in whole pixels
    setMinimumHeight(34);

    auto *name = new QLabel(displayName(m_tool), this);
    name->setFont(BarStyle::font(10));
    QPalette pal = name->palette();
    pal.setColor(QPalette::WindowText, BarStyle::ink(0.55));
    name->setPalette(pal);
    row->addWidget(name, 0, Qt::AlignVCenter);

    ToolbarSession *s = m_session;
    bool first = true;
    auto add = [&](QWidget *w) {
        if (!first)
            row->addWidget(new Separator(this), 0, Qt::AlignVCenter);
        first = false;
        row->addWidget(w, 0, Qt::AlignVCenter);
        m_controls << w;
    };
    auto chip = [&](const QString &label, const QString &field, double AnnotationStyle::*member, double lo, double hi,
                    bool percent) {
        ValueStepperChip::Config c;
        c.label = label;
        c.key = chipKey(field);
        c.value = getter(s, member);
        c.setValue = setter(s, member);
        c.display = percent ? &percentText : &ChipFormat::integer;
        c.slidable = true;
        c.range = std::make_pair(lo, hi);
        c.model = s;
        return new ValueStepperChip(c, this);
    };
    auto swatches = [&] { return new ColorSwatchRow(s, this); };
    auto thickness = [&] { return chip(QStringLiteral("粗细"), QStringLiteral("thickness"), &AnnotationStyle::thickness, 1, 12, false); };
    auto arrowVariants = [&] {
        return PropertySeg::make<ArrowVariant>({{ArrowVariant::straight, QStringLiteral("直线")},
                                                {ArrowVariant::curved, QStringLiteral("曲线")},
                                                {ArrowVariant::dashed, QStringLiteral("虚线")}},
                                               getter(s, &AnnotationStyle::arrowVariant),
                                               setter(s, &AnnotationStyle::arrowVariant), this);
    };

    switch (m_tool) {
    case AnnotationTool::arrow:
        add(swatches());
        add(thickness());
        add(arrowVariants());
        add(PropertySeg::make<ArrowHeadStyle>(
            {{ArrowHeadStyle::solid, QStringLiteral("实心")}, {ArrowHeadStyle::line, QStringLiteral("线性")}},
            getter(s, &AnnotationStyle::arrowHead), setter(s, &AnnotationStyle::arrowHead), this));
        add(chip(QStringLiteral("箭头"), QStringLiteral("arrowHeadSize"), &AnnotationStyle::arrowHeadSize, 6, 48, false));
        break;
    case AnnotationTool::line:
        add(swatches());
        add(thickness());
        add(arrowVariants());
        break;
    case AnnotationTool::rect:
    case AnnotationTool::ellipse:
        add(swatches());
        add(thickness());
        add(PropertySeg::make<ShapeVariant>({{ShapeVariant::stroke, QStringLiteral("描边")},
                                             {ShapeVariant::fill, QStringLiteral("填充")},
                                             {ShapeVariant::dashed, QStringLiteral("虚线")}},
                                            getter(s, &AnnotationStyle::shapeVariant),
                                            setter(s, &AnnotationStyle::shapeVariant), this));
        add(chip(QStringLiteral("圆角"), QStringLiteral("cornerRadius"), &AnnotationStyle::cornerRadius, 0, 40, false));
        add(chip(QStringLiteral("透明度"), QStringLiteral("shapeOpacity"), &AnnotationStyle::shapeOpacity, 0.1, 1.0, true));
        break;
    case AnnotationTool::pen:
    case AnnotationTool::highlighter:
        add(swatches());
        add(thickness());
        break;
    case AnnotationTool::text:
        add(swatches());
        add(chip(QStringLiteral("字号"), QStringLiteral("fontSize"), &AnnotationStyle::fontSize, 10, 72, false));
        add(PropertySeg::make<bool>({{false, QStringLiteral("常规")}, {true, QStringLiteral("中等")}},
                                    getter(s, &AnnotationStyle::textMediumWeight),
                                    setter(s, &AnnotationStyle::textMediumWeight), this));
        add(new PropertyToggleChip(QStringLiteral("背景块"), getter(s, &AnnotationStyle::textBackground),
                                   setter(s, &AnnotationStyle::textBackground), this));
        break;
    case AnnotationTool::mosaic:
        add(PropertySeg::make<MosaicMode>(
            {{MosaicMode::pixelate, QStringLiteral("像素块")}, {MosaicMode::blur, QStringLiteral("高斯模糊")}},
            getter(s, &AnnotationStyle::mosaicMode), setter(s, &AnnotationStyle::mosaicMode), this));
        add(chip(QStringLiteral("笔刷"), QStringLiteral("brushSize"), &AnnotationStyle::brushSize, 8, 96, false));
        break;
    case AnnotationTool::badge:
        add(swatches());
        add(chip(QStringLiteral("字号"), QStringLiteral("fontSize"), &AnnotationStyle::fontSize, 10, 72, false));
        add(chip(QStringLiteral("直径"), QStringLiteral("badgeDiameter"), &AnnotationStyle::badgeDiameter, 16, 64, false));
        break;
    }
    row->addWidget(new Separator(this), 0, Qt::AlignVCenter);
    row->addWidget(new PinToggle(s, this), 0, Qt::AlignVCenter);

    // Controls read the session when they paint: redraw them on every change.
    connect(s, &ToolbarSession::changed, this, [this] {
        for (QWidget *w : findChildren<QWidget *>())
            w->update();
    });
}

void PropertyBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    BarStyle::paintBar(p, rect(), 11, 0.96);
}
