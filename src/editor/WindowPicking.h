#pragma once
// Which desktop windows a click can pick, per display.
#include <QList>
#include <QMap>
#include <QRect>
#include <QRectF>

#include <optional>

struct PickCandidate {
    QRect frame;                    // global, points, window-manager frame included
    bool ownProcess = false;
    bool normalLayer = true;        // false for desktop and dock (panel) windows
    bool viewable = true;
    std::optional<double> opacity;  // 0..1 when the window says
};

namespace WindowPicking {

inline constexpr int minimumSize = 40;
inline constexpr double minimumOpacity = 0.05;

// Display index -> the windows' visible parts on that display, in its overlay
// coordinates with integral edges, frontmost first. `frontFirst` is the window
// list frontmost first; `displays` the contexts' display rectangles in global
// points. Displays that get no window have no entry.
QMap<int, QList<QRectF>> collectPickableWindows(const QList<PickCandidate> &frontFirst, const QList<QRect> &displays);

// The first rectangle of `windows` that contains p (half-open edges).
std::optional<QRectF> windowAt(const QList<QRectF> &windows, QPointF p);

} // namespace WindowPicking
