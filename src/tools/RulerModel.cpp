#include "tools/RulerModel.h"

#include <QList>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>

std::unique_ptr<RulerModel> RulerModel::make(const QImage &image, QScreen *screen)
{
    if (!screen)
        return nullptr;
    return make(image, screen->devicePixelRatio(), QSizeF(screen->geometry().size()));
}

std::unique_ptr<RulerModel> RulerModel::make(const QImage &image, double scale, QSizeF sizePt)
{
    if (image.isNull() || !(scale > 0))
        return nullptr;
    // Qt's own conversion to 8-bit grey stands in for the desktop's device
    // grey. Grayscale8 pads each scanline to four bytes; the model wants rows
    // packed back to back, so bands of rows are converted (in parallel: a 5K
    // frame takes long on one core) and copied one row at a time.
    const int width = image.width(), height = image.height();
    std::unique_ptr<RulerModel> model(new RulerModel);
    model->m_freeze = image;
    model->m_scale = scale;
    model->m_sizePt = sizePt;
    model->m_pxWidth = width;
    model->m_pxHeight = height;
    model->m_luma.resize(size_t(width) * size_t(height));
    constexpr int bandRows = 128;
    QList<int> bands;
    for (int y = 0; y < height; y += bandRows)
        bands << y;
    std::atomic<bool> failed = false;
    std::uint8_t *luma = model->m_luma.data();
    QtConcurrent::blockingMap(bands, [&](int y0) {
        const int rows = std::min(bandRows, height - y0);
        // A view of the band's rows, no copy.
        const QImage band(image.constScanLine(y0), width, rows, image.bytesPerLine(), image.format());
        const QImage grey = band.convertToFormat(QImage::Format_Grayscale8);
        if (grey.isNull()) {
            failed = true;
            return;
        }
        for (int y = 0; y < rows; ++y)
            std::memcpy(luma + size_t(y0 + y) * size_t(width), grey.constScanLine(y), size_t(width));
    });
    if (failed)
        return nullptr;
    return model;
}

void RulerModel::setCursor(std::optional<QPointF> p)
{
    if (m_cursor == p)
        return;
    m_cursor = p;
    emit changed();
}

void RulerModel::setSnappedRect(std::optional<QRectF> rect)
{
    if (m_snappedRect == rect)
        return;
    m_snappedRect = rect;
    emit changed();
}

void RulerModel::setDragStart(std::optional<QPointF> point)
{
    if (m_dragStart == point)
        return;
    m_dragStart = point;
    emit changed();
}

void RulerModel::setDragEnd(std::optional<QPointF> point)
{
    if (m_dragEnd == point)
        return;
    m_dragEnd = point;
    emit changed();
}

void RulerModel::setDragCompleted(bool completed)
{
    if (m_dragCompleted == completed)
        return;
    m_dragCompleted = completed;
    emit changed();
}

void RulerModel::hover(QPointF p)
{
    setCursor(p);
    const double fx = std::trunc(p.x() * m_scale);
    const double fy = std::trunc(p.y() * m_scale);
    if (!(fx >= 0) || !(fy >= 0) || fx >= m_pxWidth || fy >= m_pxHeight) {
        setSnappedRect(std::nullopt);
        return;
    }
    const int x = int(fx), y = int(fy);
    const std::uint8_t *luma = m_luma.data();
    const int w = m_pxWidth;
    const int g0 = luma[size_t(y) * size_t(w) + size_t(x)];
    auto matches = [g0](int g) { return std::abs(g - g0) <= tolerance; };
    const std::uint8_t *row = luma + size_t(y) * size_t(w);
    int left = x, right = x, top = y, bottom = y;
    while (left > 0 && matches(row[left - 1]))
        --left;
    while (right < w - 1 && matches(row[right + 1]))
        ++right;
    while (top > 0 && matches(luma[size_t(top - 1) * size_t(w) + size_t(x)]))
        --top;
    while (bottom < m_pxHeight - 1 && matches(luma[size_t(bottom + 1) * size_t(w) + size_t(x)]))
        ++bottom;
    setSnappedRect(QRectF(left / m_scale, top / m_scale, (right - left + 1) / m_scale, (bottom - top + 1) / m_scale));
}

std::optional<QString> RulerModel::snappedReading() const
{
    if (!m_snappedRect)
        return std::nullopt;
    const long w = long(std::trunc(m_snappedRect->width() * m_scale + 1e-9));
    const long h = long(std::trunc(m_snappedRect->height() * m_scale + 1e-9));
    return QStringLiteral("%1 × %2 px").arg(w).arg(h);
}

std::optional<QString> RulerModel::dragReading() const
{
    if (!m_dragStart || !m_dragEnd)
        return std::nullopt;
    const double dx = (m_dragEnd->x() - m_dragStart->x()) * m_scale;
    const double dy = (m_dragEnd->y() - m_dragStart->y()) * m_scale;
    const double angle = std::abs(std::atan2(-dy, dx) * 180.0 / std::numbers::pi);
    return QString::asprintf("Δ%ld, %ld · %ld px · %.0f°", long(std::trunc(std::abs(dx) + 1e-9)),
                             long(std::trunc(std::abs(dy) + 1e-9)), long(std::trunc(std::hypot(dx, dy) + 1e-9)), angle);
}
