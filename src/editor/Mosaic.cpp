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
    // RGB32 pixels read as opaque premultiplied ones; other formats are converted once.
    const QImage src = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied
                           ? image
                           : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (src.isNull())
        return std::nullopt;
    const int w = src.width(), h = src.height();
    const QSize small = pixelateSmallSize(src.size(), k);
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return std::nullopt;
    // Each block takes the mean colour of its area and is filled solid. The
    // blocks split the image exactly as an enlargement of the reduced image
    // without interpolation would (block i spans [i*w/sw, (i+1)*w/sw)); one
    // pass reads, one writes, so a mosaic being dragged stays live.
    std::vector<int> xs(small.width() + 1), ys(small.height() + 1);
    for (int i = 0; i <= small.width(); ++i)
        xs[i] = int(qint64(i) * w / small.width());
    for (int j = 0; j <= small.height(); ++j)
        ys[j] = int(qint64(j) * h / small.height());
    std::vector<quint64> sums(size_t(small.width()) * 4);
    for (int j = 0; j < small.height(); ++j) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = ys[j]; y < ys[j + 1]; ++y) {
            const QRgb *row = reinterpret_cast<const QRgb *>(src.constScanLine(y));
            for (int i = 0; i < small.width(); ++i) {
                quint64 *s = &sums[size_t(i) * 4];
                for (int x = xs[i]; x < xs[i + 1]; ++x) {
                    const QRgb c = row[x];
                    s[0] += qAlpha(c);
                    s[1] += qRed(c);
                    s[2] += qGreen(c);
                    s[3] += qBlue(c);
                }
            }
        }
        for (int i = 0; i < small.width(); ++i) {
            const quint64 n = quint64(xs[i + 1] - xs[i]) * quint64(ys[j + 1] - ys[j]);
            const quint64 *s = &sums[size_t(i) * 4];
            const QRgb c = n ? qRgba(int((s[1] + n / 2) / n), int((s[2] + n / 2) / n), int((s[3] + n / 2) / n),
                                     int((s[0] + n / 2) / n))
                             : 0;
            for (int y = ys[j]; y < ys[j + 1]; ++y) {
                QRgb *row = reinterpret_cast<QRgb *>(out.scanLine(y));
                std::fill(row + xs[i], row + xs[i + 1], c);
            }
        }
    }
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

// One horizontal box pass over a row of `count` pixels (4 channels each);
// samples beyond the ends repeat the end pixels.
void boxRow(const quint8 *in, quint8 *out, int count, int radius)
{
    if (radius <= 0) {
        std::memcpy(out, in, size_t(count) * 4);
        return;
    }
    const quint32 inv = (1u << 16) / quint32(2 * radius + 1);
    auto px = [&](int i) { return in + std::clamp(i, 0, count - 1) * 4; };
    quint32 sum[4] = {0, 0, 0, 0};
    for (int i = -radius; i <= radius; ++i)
        for (int c = 0; c < 4; ++c)
            sum[c] += px(i)[c];
    for (int i = 0; i < count; ++i) {
        quint8 *o = out + i * 4;
        for (int c = 0; c < 4; ++c)
            o[c] = quint8(std::min<quint32>(255, (sum[c] * inv + (1u << 15)) >> 16));
        const quint8 *add = px(i + radius + 1);
        const quint8 *sub = px(i - radius);
        for (int c = 0; c < 4; ++c)
            sum[c] += add[c] - sub[c];
    }
}

// One vertical box pass, row by row with a running sum per column, so memory
// is read in order (a column walk would miss the cache on every pixel).
void boxColumns(const QImage &in, QImage &out, int radius, std::vector<quint32> &sum)
{
    const int w = in.width(), h = in.height(), n = w * 4;
    if (radius <= 0) {
        for (int y = 0; y < h; ++y)
            std::memcpy(out.scanLine(y), in.constScanLine(y), size_t(n));
        return;
    }
    const quint32 inv = (1u << 16) / quint32(2 * radius + 1);
    auto row = [&](int y) { return in.constScanLine(std::clamp(y, 0, h - 1)); };
    sum.assign(size_t(n), 0);
    for (int y = -radius; y <= radius; ++y) {
        const quint8 *r = row(y);
        for (int i = 0; i < n; ++i)
            sum[i] += r[i];
    }
    for (int y = 0; y < h; ++y) {
        quint8 *o = out.scanLine(y);
        for (int i = 0; i < n; ++i)
            o[i] = quint8(std::min<quint32>(255, (sum[i] * inv + (1u << 15)) >> 16));
        const quint8 *add = row(y + radius + 1);
        const quint8 *sub = row(y - radius);
        for (int i = 0; i < n; ++i)
            sum[i] += add[i] - sub[i];
    }
}

} // namespace

namespace {

// Three box passes each way: a Gaussian of standard deviation sigma, to within a few percent.
QImage boxBlur(QImage a, double sigma)
{
    QImage b(a.size(), QImage::Format_ARGB32_Premultiplied);
    if (b.isNull())
        return {};
    const auto widths = boxWidths(sigma);
    std::vector<quint32> sums;
    for (int pass = 0; pass < 3; ++pass) {
        const int r = (widths[pass] - 1) / 2;
        // Horizontal: a -> b, then vertical: b -> a.
        for (int y = 0; y < a.height(); ++y)
            boxRow(a.constScanLine(y), b.scanLine(y), a.width(), r);
        boxColumns(b, a, r, sums);
    }
    return a;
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
    // A wide blur keeps no detail finer than a few pixels of sigma: blur a
    // reduced copy and enlarge it smoothly. That costs a fraction of the full
    // size (the factor squared) and is what lets a blurred mosaic follow the
    // pointer live on a 4K display.
    const int factor = std::max(1, int(sigma / 3));
    if (factor == 1 || a.width() < 2 * factor || a.height() < 2 * factor) {
        QImage out = boxBlur(a, sigma);
        if (out.isNull())
            return std::nullopt;
        return out;
    }
    const QSize small((a.width() + factor - 1) / factor, (a.height() + factor - 1) / factor);
    QImage reduced = a.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (reduced.isNull())
        return std::nullopt;
    // The reduction already averaged factor x factor blocks (a variance of
    // about factor^2/12 in small pixels); take that off what is left to blur.
    const double rest = std::sqrt(std::max(0.0, (sigma / factor) * (sigma / factor) - 1.0 / 12.0));
    QImage blurred = boxBlur(std::move(reduced), rest);
    if (blurred.isNull())
        return std::nullopt;
    QImage out = blurred.scaled(a.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return std::nullopt;
    return out;
}

std::optional<QImage> mosaicImage(const QImage &source, const AnnotationStyle &style, const QRectF &rect)
{
    const QRect cut = mosaicCutRect(source.size(), rect);
    if (cut.width() <= 1 || cut.height() <= 1)
        return std::nullopt;
    // Cut inside the source only: QImage::copy pads outside the image instead of cropping.
    const QRect inside = cut.intersected(source.rect());
    QImage piece;
    if (source.depth() == 32) {
        // A view of the source's own pixels: the operations below copy anyway.
        piece = QImage(source.constScanLine(inside.y()) + inside.x() * 4, inside.width(), inside.height(),
                       source.bytesPerLine(), source.format());
    } else {
        piece = source.copy(inside);
    }
    if (piece.isNull())
        return std::nullopt;
    const double k = std::max(style.brushSize * 0.5, 4.0);
    return style.mosaicMode == MosaicMode::blur ? blur(piece, k) : pixelate(piece, k);
}
