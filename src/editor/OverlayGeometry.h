#pragma once
// Placement rules of the overlay chrome and the finishing crop, as pure
// functions. All in overlay points (origin at the display's top-left, y down)
// unless a name says pixels.
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace OverlayGeometry {

// The rectangle spanned by two points (origin at the smaller coordinates).
QRectF spanned(QPointF a, QPointF b);
// `r` cut to `bounds`; a rectangle wholly outside collapses onto the nearest
// edge with zero size. Keeps a dragged selection on its own display.
QRectF clampedInto(const QRectF &r, const QRectF &bounds);
// Moves `r` (size unchanged) into `bounds`: lower bound first, upper bound wins.
QRectF movedInto(const QRectF &r, const QRectF &bounds);

// Size label: "1280 × 720" and, at a scale of 2 or more, "×2 HiDPI".
QString sizeLabelText(const QRectF &selection, double scale);
std::optional<QString> sizeLabelScaleText(double scale);
QPointF sizeLabelCenter(const QRectF &selection, const QRectF &bounds, QSizeF labelSize);

// The toolbar group below the selection, above it when there is no room below,
// kept inside the display. An unmeasured group counts as 560 x 84.
QPointF toolbarCenter(const QRectF &selection, const QRectF &bounds, QSizeF toolbarSize);
QRectF toolbarFrame(const QRectF &committedSelection, const QRectF &bounds, QSizeF toolbarSize);

// Pixel rectangle of the frozen image under `selection` at `scale` pixels per
// point: origin rounded down, far edges up, then cut to the image. None when
// nothing of the image is left.
std::optional<QRect> cropRect(const QRectF &selection, double scale, QSize imageSize);
// Frame of a pinned selection in Qt global coordinates.
QRectF pinFrame(const QRectF &windowGeometry, const QRectF &selection);

// Magnifier content around the pointer.
struct LoupeInfo {
    QImage crop;        // n x n pixels around the pointer
    double cell = 0;    // points per magnified pixel (120 / n)
    QPointF marker;     // centre of the hovered pixel's cell in the 120 x 120 enlargement
    QRgb color = 0;     // opaque
    QString hex;        // "#RRGGBB"
    QString rgb;        // "rgb(r, g, b)"
};
inline constexpr double loupeSize = 120;
inline constexpr double loupeNominalHeight = 172;
inline constexpr double loupeOffset = 18;
std::optional<LoupeInfo> loupeInfo(const QImage &image, QPointF p, const QRectF &bounds);
// Top-left of the magnifier: 18 points right and below the pointer, flipped
// per axis to the other side where it would overflow.
QPointF loupeOrigin(QPointF p, const QRectF &bounds);

} // namespace OverlayGeometry
