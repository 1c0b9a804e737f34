#include "decor/WatermarkColorSwatches.h"

#include "decor/WatermarkModel.h"
#include "ui/HexColor.h"
#include "ui/HoverTip.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {
constexpr double circle = 18;
constexpr double ringOutset = 1.4;
constexpr double spacing = 5.6;
// The button is the circle plus the selection ring's outset on each side.
constexpr int buttonSide = 21;
} // namespace

WatermarkColorSwatch::WatermarkColorSwatch(QString hex, std::function<bool()> isSelected, QWidget *parent)
    : QAbstractButton(parent), m_hex(std::move(hex)), m_isSelected(std::move(isSelected))
{
    setFixedSize(buttonSide, buttonSide);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(m_hex);
    setHoverTip(this, m_hex);
    setAccessibleName(m_hex);
}

QSize WatermarkColorSwatch::sizeHint() const { return QSize(buttonSide, buttonSide); }

bool WatermarkColorSwatch::hitButton(const QPoint &pos) const
{
    const QPointF c = QRectF(rect()).center();
    return std::hypot(pos.x() + 0.5 - c.x(), pos.y() + 0.5 - c.y()) <= circle / 2;
}

void WatermarkColorSwatch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    const QRectF face(c.x() - circle / 2, c.y() - circle / 2, circle, circle);
    p.setPen(Qt::NoPen);
    p.setBrush(colorFromHex(m_hex).value_or(QColor(Qt::black)));
    p.drawEllipse(face);
    // Hairline ring inside the circle's edge, so white shows on white.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Theme::text16.resolve(this), 1));
    p.drawEllipse(face.adjusted(0.5, 0.5, -0.5, -0.5));
    if (isSelected()) {
        const QRectF ring = face.adjusted(-ringOutset, -ringOutset, ringOutset, ringOutset);
        p.setPen(QPen(Theme::accent.resolve(this), 2));
        p.drawEllipse(ring.adjusted(1, 1, -1, -1));
    }
}

WatermarkColorSwatches::WatermarkColorSwatches(std::function<QString()> colorHex,
                                               std::function<void(const QString &)> setColorHex, QWidget *parent)
    : QWidget(parent), m_colorHex(std::move(colorHex)), m_setColorHex(std::move(setColorHex))
{
    setAccessibleName(QStringLiteral("水印颜色"));
    const QStringList &presets = watermarkColorPresets();
    for (int i = 0; i < presets.size(); ++i) {
        const QString hex = presets.at(i);
        auto *swatch = new WatermarkColorSwatch(
            hex, [this, hex] { return m_colorHex && m_colorHex().compare(hex, Qt::CaseInsensitive) == 0; }, this);
        swatch->move(int(std::round(i * (circle + spacing))), 0);
        connect(swatch, &QAbstractButton::clicked, this, [this, i] { choose(i); });
        m_swatches << swatch;
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
}

QSize WatermarkColorSwatches::sizeHint() const
{
    const int n = int(watermarkColorPresets().size());
    return QSize(int(std::round((n - 1) * (circle + spacing))) + buttonSide, buttonSide);
}

int WatermarkColorSwatches::selectedIndex() const
{
    for (int i = 0; i < m_swatches.size(); ++i)
        if (m_swatches.at(i)->isSelected())
            return i;
    return -1;
}

void WatermarkColorSwatches::choose(int index)
{
    if (index < 0 || index >= m_swatches.size())
        return;
    const QString hex = m_swatches.at(index)->hex();
    if (m_setColorHex)
        m_setColorHex(hex);
    for (WatermarkColorSwatch *s : m_swatches)
        s->update();
    emit colorChosen(hex);
}
