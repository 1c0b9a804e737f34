#pragma once
// Where the border, heads-up and preview windows of a scrolling capture
// stand, in Qt's coordinates relative to the top-left corner of the region's
// screen (points). X11 cannot leave windows out of a grab, so no pixel of
// any chrome window may fall into the stream's rectangle: every rule here is
// measured against the device pixels the stream really reads.
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QSize>
#include <QSizeF>

#include <optional>

namespace ScrollChromeLayout {

inline constexpr int hudGap = 20;          // between the region and the visible heads-up panel
inline constexpr int hudInsideGap = 6;     // between the stream and a heads-up panel inside the region
inline constexpr int previewGap = 12;      // between the region and the preview
inline constexpr int screenInset = 8;      // visible panels stay this far inside the screen
inline constexpr int previewWidth = 168;
inline constexpr int previewMinHeight = 220;
inline constexpr int borderWidth = 2;

// The points rectangle that covers every device pixel of the stream
// rectangle `pixels` (screen-local device pixels), grown by one point so
// that rounding to device pixels cannot reach into it.
QRect streamCutout(const QRect &pixels, double scale);

// A chrome window's shape: its own rectangle (window coordinates) without
// the cut-out. `geometry` and `cutout` are screen-local points.
QRegion chromeMask(const QRect &geometry, const QRect &cutout);

// The border: a ring `borderWidth` wide just outside the cut-out.
QRect borderFrame(const QRect &cutout);

struct HudPlacement {
    QRect visible;          // the visible panel, screen-local points
    bool inside = false;    // fits neither below nor above: stands inside the region's bottom edge
    QRectF streamRegion;    // what the stream captures (the region, cut above an inside panel)
};
// Below the region; above it when the screen ends first; inside its bottom
// edge when neither fits. Centred on the region, kept inside the screen.
HudPlacement placeHud(const QRectF &region, const QSizeF &screen, const QSize &panel);

struct PreviewPlacement {
    std::optional<QRect> visible;   // none: the only place left would cover the stream
    int panelHeight = 0;
};
// Right of the region, else left of it, else against the screen's right
// edge, which is given up when it would cover `cutout`.
PreviewPlacement placePreview(const QRectF &region, const QSizeF &screen, const QRect &cutout);

} // namespace ScrollChromeLayout
