#include "devtools/TestImages.h"

#include <QColorSpace>
#include <QPainter>

namespace {
QImage blank(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull())
        image.setColorSpace(QColorSpace::SRgb);
    return image;
}
} // namespace

QImage makeRedBlueTestImage()
{
    QImage image = blank(2, 1);
    if (image.isNull())
        return {};
    image.setPixel(0, 0, qRgba(255, 0, 0, 255));
    image.setPixel(1, 0, qRgba(0, 0, 255, 255));
    return image;
}

QImage makeStripedBlockImage(const QImage &source)
{
    if (source.isNull())
        return {};
    const int w = source.width();
    const int h = source.height();
    QImage image = blank(w, h);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QRect(0, 0, w, h), source);
    const int left = w / 2 - 200;
    const int bottomUp = h / 2 - 100;        // the block's lower edge, from the bottom
    const int top = h - bottomUp - 200;      // the same edge, turned to rows from the top
    for (int i = 0; i < 400; ++i)
        p.fillRect(QRect(left + i, top, 1, 200), (i % 2 == 0) ? Qt::white : Qt::black);
    p.end();
    return image;
}

QImage makePickColorTestImage(int width, int height)
{
    QImage image = blank(width, height);
    if (image.isNull())
        return {};
    const int lowerRows = height / 2;
    QPainter p(&image);
    p.fillRect(QRect(0, 0, width, height - lowerRows), QColor(0x33, 0x66, 0xCC));
    p.fillRect(QRect(0, height - lowerRows, width, lowerRows), QColor(204, 102, 51));
    p.end();
    return image;
}
