#include "ui/Shapes.h"

#include <QPainter>
#include <algorithm>
#include <array>

namespace {

// A continuous corner reaches this many radii along each edge.
constexpr double kReach = 1.52866483;
// Cubic control-point factor of a quarter circle.
constexpr double kKappa = 0.5522847498;

struct Corner {
    QPointF at;      // the sharp corner
    QPointF inDir;   // direction of travel on the edge that arrives
    QPointF outDir;  // direction of travel on the edge that leaves
};

// Point at distance u back along the arriving edge and v along the leaving one.
QPointF local(const Corner &c, double r, double u, double v)
{
    return c.at - c.inDir * (u * r) + c.outDir * (v * r);
}

void addCorner(QPainterPath &path, const Corner &c, double r, bool continuous)
{
    if (r <= 0) {
        path.lineTo(c.at);
        return;
    }
    if (!continuous) {
        path.lineTo(local(c, r, 1, 0));
        path.cubicTo(local(c, r, 1 - kKappa, 0), local(c, r, 0, 1 - kKappa), local(c, r, 0, 1));
        return;
    }
    // Curve of a continuous corner, as fractions of the radius.
    path.lineTo(local(c, r, 1.52866471, 0));
    path.cubicTo(local(c, r, 1.08849323, 0), local(c, r, 0.86840689, 0), local(c, r, 0.66993427, 0.06549600));
    path.lineTo(local(c, r, 0.63149399, 0.07491100));
    path.cubicTo(local(c, r, 0.37282392, 0.16905899), local(c, r, 0.16906013, 0.37282401),
                 local(c, r, 0.07491176, 0.63149399));
    path.cubicTo(local(c, r, 0, 0.86840701), local(c, r, 0, 1.08849299), local(c, r, 0, 1.52866483));
}

} // namespace

QPainterPath continuousRoundedRect(const QRectF &rect, const CornerRadii &radii)
{
    QPainterPath path;
    if (rect.isEmpty())
        return path;
    const double half = std::min(rect.width(), rect.height()) / 2;
    const std::array<Corner, 4> corners{{
        {rect.topRight(), {1, 0}, {0, 1}},
        {rect.bottomRight(), {0, 1}, {-1, 0}},
        {rect.bottomLeft(), {-1, 0}, {0, -1}},
        {rect.topLeft(), {0, -1}, {1, 0}},
    }};
    const std::array<double, 4> wanted{radii.topRight, radii.bottomRight, radii.bottomLeft, radii.topLeft};
    std::array<double, 4> r{};
    std::array<bool, 4> continuous{};
    for (std::size_t i = 0; i < 4; ++i) {
        continuous[i] = wanted[i] * kReach <= half;
        r[i] = continuous[i] ? wanted[i] : std::min(wanted[i], half);
    }
    // Start on the top edge just after the top-left corner.
    const double startReach = continuous[3] ? r[3] * kReach : r[3];
    path.moveTo(rect.left() + startReach, rect.top());
    for (std::size_t i = 0; i < 4; ++i)
        addCorner(path, corners[i], r[i], continuous[i]);
    path.closeSubpath();
    return path;
}

QPainterPath continuousRoundedRect(const QRectF &rect, double radius)
{
    return continuousRoundedRect(rect, CornerRadii::all(radius));
}

QPainterPath capsule(const QRectF &rect)
{
    QPainterPath path;
    const double r = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, r, r);
    return path;
}

void strokeInside(QPainter &p, const QRectF &rect, const CornerRadii &radii, const QColor &color, double width)
{
    if (color.alpha() == 0 || width <= 0)
        return;
    const double h = width / 2;
    auto shrink = [h](double r) { return std::max(0.0, r - h); };
    const CornerRadii inner{shrink(radii.topLeft), shrink(radii.topRight), shrink(radii.bottomRight),
                            shrink(radii.bottomLeft)};
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, width));
    p.drawPath(continuousRoundedRect(rect.adjusted(h, h, -h, -h), inner));
    p.restore();
}

void strokeInside(QPainter &p, const QRectF &rect, double radius, const QColor &color, double width)
{
    strokeInside(p, rect, CornerRadii::all(radius), color, width);
}
