#include "editor/Mosaic.h"

#include "editor/AnnotationGeometry.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <vector>

QRect mosaicCutRect(const QSize &sourceSize, const QRectF &rect)
{
    const QRectF clipped = rect.intersected(QRectF(QPointF(0, 0), QSizeF(sourceSize)));
    if (clipped.isEmpty())
        return {};
    return integralRect(clipped).toRect();
}

QSize pixelateSmallSize(const QSize &size, double k)
{
    return QSize(std::max(1, int(size.width() / k)), std::max(1, int(size.height() / k)));
}

std::optional<QImage> pixelate(const QImage &image, double k)
{
    if (image.isNull() || !(k > 0))
        return std::nullopt;
    const QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Averaging down gives each block the mean colour of its area; enlarging
    // with nearest-neighbour sampling turns every small pixel into a solid block.
    const QImage small = src.scaled(pixelateSmallSize(src.size(), k), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (small.isNull())
        return std::nullopt;
    QImage out = small.scaled(src.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (out.isNull())
        return std::nullopt;
    out.setDevicePixelRatio(1);
    return out;
}

namespace {

// Widths of three box filters whose succession approximates a Gaussian of
// standard deviation sigma (three passes are within a few percent of it, and
// each pass costs the same whatever the radius, which keeps big brushes live).
std::array<int, 3> boxWidths(double sigma)
{
    constexpr int n = 3;
    const double ideal = std::sqrt(12.0 * sigma * sigma / n + 1);
    int wl = int(std::floor(ideal));
    if (wl % 2 == 0)
        --wl;
    const int wu = wl + 2;
    const double mIdeal = (12 * sigma * sigma - n * wl * wl - 4.0 * n * wl - 3.0 * n) / (-4.0 * wl - 4);
    const int m = int(std::lround(mIdeal));
    std::array<int, 3> w{};
    for (int i = 0; i < n; ++i)
        w[i] = i < m ? wl : wu;
    return w;
}

// One box pass along a line of `count` pixels (4 channels each) read with `stride`
// from `in`, written to `out`; samples beyond the ends repeat the end pixels.
void boxLine(const quint8 *in, quint8 *out, int count, int stride, int radius)
{
    if (radius <= 0) {
        for (int i = 0; i < count; ++i)
            std::memcpy(out + i * stride, in + i * stride, 4);
        return;
    }
    const int width = 2 * radius + 1;
    auto px = [&](int i) { return in + std::clamp(i, 0, count - 1) * stride; };
    int sum[4] = {0, 0, 0, 0};
    for (int i = -radius; i <= radius; ++i)
        for (int c = 0; c < 4; ++c)
            sum[c] += px(i)[c];
    for (int i = 0; i < count; ++i) {
        quint8 *o = out + i * stride;
        for (int c = 0; c < 4; ++c)
            o[c] = quint8((sum[c] + width / 2) / width);
        const quint8 *add = px(i + radius + 1);
        const quint8 *sub = px(i - radius);
        for (int c = 0; c < 4; ++c)
            sum[c] += add[c] - sub[c];
    }
}

} // namespace

std::optional<QImage> blur(const QImage &image, double sigma)
{
    if (image.isNull() || !(sigma >= 0) || !std::isfinite(sigma))
        return std::nullopt;
    QImage a = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (a.isNull())
        return std::nullopt;
    a.setDevicePixelRatio(1);
    QImage b(a.size(), QImage::Format_ARGB32_Premultiplied);
    if (b.isNull())
        return std::nullopt;
    const int w = a.width(), h = a.height();
    const auto widths = boxWidths(std::max(sigma, 0.0));
    const int rowStride = int(a.bytesPerLine());
    for (int pass = 0; pass < 3; ++pass) {
        const int r = (widths[pass] - 1) / 2;
        // Horizontal: a -> b, then vertical: b -> a.
        for (int y = 0; y < h; ++y)
            boxLine(a.constScanLine(y), b.scanLine(y), w, 4, r);
        const quint8 *bIn = b.constBits();
        quint8 *aOut = a.bits();
        for (int x = 0; x < w; ++x)
            boxLine(bIn + x * 4, aOut + x * 4, h, rowStride, r);
    }
    return a;
}

std::optional<QImage> mosaicImage(const QImage &source, const AnnotationStyle &style, const QRectF &rect)
{
    const QRect cut = mosaicCutRect(source.size(), rect);
    if (cut.width() <= 1 || cut.height() <= 1)
        return std::nullopt;
    // Cut inside the source only: QImage::copy pads outside the image instead of cropping.
    const QImage piece = source.copy(cut.intersected(source.rect()));
    if (piece.isNull())
        return std::nullopt;
    const double k = std::max(style.brushSize * 0.5, 4.0);
    return style.mosaicMode == MosaicMode::blur ? blur(piece, k) : pixelate(piece, k);
}
