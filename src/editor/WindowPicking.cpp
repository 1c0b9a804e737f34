#include "editor/WindowPicking.h"

#include <QPointF>

namespace WindowPicking {

QMap<int, QList<QRectF>> collectPickableWindows(const QList<PickCandidate> &frontFirst, const QList<QRect> &displays)
{
    QMap<int, QList<QRectF>> result;
    for (const PickCandidate &w : frontFirst) {
        if (w.ownProcess || !w.normalLayer || !w.viewable)
            continue;
        if (w.opacity && *w.opacity <= minimumOpacity)
            continue;
        if (w.frame.width() < minimumSize || w.frame.height() < minimumSize)
            continue;
        for (int i = 0; i < displays.size(); ++i) {
            const QRect &d = displays[i];
            const QRect local = w.frame.translated(-d.topLeft()).intersected(QRect(QPoint(0, 0), d.size()));
            if (local.width() >= minimumSize && local.height() >= minimumSize)
                result[i].append(QRectF(local));
        }
    }
    return result;
}

std::optional<QRectF> windowAt(const QList<QRectF> &windows, QPointF p)
{
    for (const QRectF &r : windows) {
        if (p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom())
            return r;
    }
    return std::nullopt;
}

} // namespace WindowPicking
