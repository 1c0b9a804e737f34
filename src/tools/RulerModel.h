#pragma once
// What the ruler measures on one frozen display: hovering snaps a rectangle to
// the block of uniform colour under the mouse (read from a one-byte grey copy
// made once), dragging measures a free line. Positions are view points (the
// display's top-left is the origin, y down); a point addresses the device
// pixel at point × scale, truncated.
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QScreen>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class RulerModel : public QObject {
    Q_OBJECT
public:
    // None when the grey copy cannot be made (a null image).
    static std::unique_ptr<RulerModel> make(const QImage &image, QScreen *screen);
    // The same with the display's scale and point size given directly.
    static std::unique_ptr<RulerModel> make(const QImage &image, double scale, QSizeF sizePt);

    const QImage &freeze() const { return m_freeze; }
    double scale() const { return m_scale; }
    QSizeF sizePt() const { return m_sizePt; }
    int pxWidth() const { return m_pxWidth; }
    int pxHeight() const { return m_pxHeight; }
    const std::vector<std::uint8_t> &luma() const { return m_luma; }

    std::optional<QPointF> cursor() const { return m_cursor; }
    std::optional<QRectF> snappedRect() const { return m_snappedRect; }
    std::optional<QPointF> dragStart() const { return m_dragStart; }
    std::optional<QPointF> dragEnd() const { return m_dragEnd; }
    bool dragCompleted() const { return m_dragCompleted; }

    // Each setter notifies only when the value changes.
    void setSnappedRect(std::optional<QRectF> rect);
    void setDragStart(std::optional<QPointF> point);
    void setDragEnd(std::optional<QPointF> point);
    void setDragCompleted(bool completed);

    // Stores the cursor and snaps to the block under it (none off the image).
    void hover(QPointF p);

    // "120 × 40 px": the snapped block in device pixels.
    std::optional<QString> snappedReading() const;
    // "Δ30, 40 · 50 px · 53°": extent, length and angle of the drag.
    std::optional<QString> dragReading() const;

    // Grey differences up to this belong to the same block.
    static constexpr int tolerance = 24;

signals:
    void changed();

private:
    RulerModel() = default;
    void setCursor(std::optional<QPointF> p);

    QImage m_freeze;
    double m_scale = 1;
    QSizeF m_sizePt;
    std::optional<QPointF> m_cursor;
    std::optional<QRectF> m_snappedRect;
    std::optional<QPointF> m_dragStart;
    std::optional<QPointF> m_dragEnd;
    bool m_dragCompleted = false;
    std::vector<std::uint8_t> m_luma;
    int m_pxWidth = 0;
    int m_pxHeight = 0;
};
