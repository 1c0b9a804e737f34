#include "app/TrayIcon.h"

#include "core/SymbolIcon.h"

#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace {

const QColor kRestFill(0xF2, 0xF2, 0xF4);
// Bright enough to stand 3:1 off a dark panel, the rim does it on a light one.
const QColor kRecordingFill(0xFF, 0x5F, 0x57);
const QColor kRim(0x16, 0x18, 0x26, 230);

// The glyph's shape at device pixels, in one colour.
QImage glyph(const QString &symbol, int pixels, const QColor &color)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A little inset leaves room for the rim.
    const qreal inset = std::max<qreal>(1.5, pixels / 12.0);
    SymbolIcon::paint(p, QRectF(inset, inset, pixels - 2 * inset, pixels - 2 * inset), symbol, color);
    return image;
}

} // namespace

QImage TrayIcon::image(bool recording, int size, qreal devicePixelRatio)
{
    const QString symbol = recording ? QStringLiteral("record.circle.fill") : QStringLiteral("camera.viewfinder");
    const int pixels = std::max(1, int(std::lround(size * devicePixelRatio)));
    const QImage rim = glyph(symbol, pixels, kRim);
    const QImage fill = glyph(symbol, pixels, recording ? kRecordingFill : kRestFill);

    QImage out(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        // The rim: the dark glyph stamped around a small circle (about a
        // twelfth of the icon, at least one pixel), then the light glyph on top.
        const qreal radius = std::max<qreal>(1.0, pixels / 14.0);
        for (int step = 0; step < 16; ++step) {
            const qreal a = step * M_PI / 8;
            p.drawImage(QPointF(radius * std::cos(a), radius * std::sin(a)), rim);
        }
        p.drawImage(QPointF(0, 0), fill);
    }
    out.setDevicePixelRatio(devicePixelRatio);
    return out;
}

QIcon TrayIcon::icon(bool recording)
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(image(recording, size)));
    return icon;
}
