#pragma once
// The colours of the overlay chrome. The overlay always uses the dark
// appearance, so these are the dark values of the shared palette.
#include <QColor>
#include <QtGlobal>

namespace OverlayPalette {

inline constexpr qint64 annotationColorCount = 5;

inline QColor accent() { return QColor(0x91, 0x84, 0xD9); }
inline QColor surface() { return QColor(0x23, 0x25, 0x32); }
inline QColor ink() { return QColor(0xE9, 0xE9, 0xED); }
inline QColor backdrop() { return QColor(0x16, 0x18, 0x26); }
inline QColor veil() { return QColor(13, 14, 23); }

// Clamps the index: a stored style can carry any number, and an index past
// the palette must never reach the list.
inline qint64 clampColorIndex(qint64 index) { return qBound<qint64>(0, index, annotationColorCount - 1); }

inline QColor annotationColor(qint64 index)
{
    static const QColor colors[annotationColorCount] = {
        QColor(224, 90, 90), QColor(224, 185, 90), QColor(111, 191, 139), QColor(145, 132, 217), QColor(233, 233, 237)};
    return colors[clampColorIndex(index)];
}

inline QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(alpha);
    return c;
}

} // namespace OverlayPalette
