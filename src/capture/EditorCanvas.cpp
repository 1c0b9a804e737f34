#include "EditorCanvas.h"

#include "ui/Appearance.h"
#include "ui/Theme.h"

#include <QColorSpace>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QScreen>

#include <cmath>

namespace {

// Guards floor() against products like 1920 × (1416 / 1920) = 1415.9999….
qreal floorPoints(qreal v)
{
    return std::floor(v + 1e-9);
}

bool applicationIsDark()
{
    return systemAppearance() == Appearance::dark;
}

} // namespace

std::optional<QSize> letterboxCanvasSize(const QSize &imagePixels, const QSizeF &screenSize, qreal scale)
{
    using namespace editorcanvas;
    if (imagePixels.isEmpty() || scale <= 0)
        return std::nullopt;
    const qreal W = screenSize.width();
    const qreal H = screenSize.height();
    const qreal fit = std::min({qreal(1), (H - topBand - bottomBand) / (imagePixels.height() / scale),
                                (W - 2 * sideMargin) / (imagePixels.width() / scale)});
    if (!(fit > 0))
        return std::nullopt;
    const qreal k = scale / fit;
    const qint64 canvasW = std::llround(W * k);
    const qint64 canvasH = std::llround(H * k);
    if (canvasW <= 0 || canvasH <= 0 || canvasW > 65535 || canvasH > 65535)
        return QSize(65536, 65536);   // past every bound: refused by the caller
    return QSize(int(canvasW), int(canvasH));
}

std::optional<QString> letterboxRefusal(const QImage &image, QScreen *screen)
{
    if (image.isNull() || !screen)
        return std::nullopt;
    const std::optional<QSize> size =
        letterboxCanvasSize(image.size(), screen->geometry().size(), screen->devicePixelRatio());
    if (!size)
        return QStringLiteral("屏幕太小，无法打开编辑器");
    if (qint64(size->width()) * size->height() <= editorcanvas::maxCanvasPixels)
        return std::nullopt;
    return QStringLiteral("图片太大（%1 × %2 像素），无法在编辑器中打开 · 请先裁剪或缩小后再试")
        .arg(image.width())
        .arg(image.height());
}

std::optional<EditorCanvas> letterboxImage(const QImage &image, const QSizeF &screenSize, qreal scale, bool dark)
{
    using namespace editorcanvas;
    if (image.isNull() || scale <= 0)
        return std::nullopt;
    const qreal W = screenSize.width();
    const qreal H = screenSize.height();
    const qreal iw = image.width();
    const qreal ih = image.height();
    const qreal wpt = iw / scale;
    const qreal hpt = ih / scale;
    const qreal availW = W - 2 * sideMargin;
    const qreal availH = H - topBand - bottomBand;
    const qreal fit = std::min({qreal(1), availH / hpt, availW / wpt});
    if (!(fit > 0))
        return std::nullopt;

    const qreal k = scale / fit;
    const std::optional<QSize> size = letterboxCanvasSize(image.size(), screenSize, scale);
    if (!size || qint64(size->width()) * size->height() > maxCanvasPixels)
        return std::nullopt;
    const qint64 canvasW = size->width();
    const qint64 canvasH = size->height();

    const qreal width = floorPoints(wpt * fit);
    const qreal height = floorPoints(hpt * fit);
    const qreal x = (W - width) / 2;
    const qreal y = (H - topBand - bottomBand - height) / 2 + topBand;

    QImage canvas(int(canvasW), int(canvasH), QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return std::nullopt;
    canvas.setColorSpace(QColorSpace::SRgb);
    canvas.fill(Theme::background.resolve(dark ? Appearance::dark : Appearance::light));

    // Placed from the bottom-left corner in whole pixels, then flipped to Qt's
    // top-left origin; the image keeps its own pixel size (no resampling).
    const qint64 px = std::llround(x * k);
    const qint64 pyFromBottom = std::llround((H - (y + height)) * k);
    const qint64 pyFromTop = canvasH - pyFromBottom - image.height();
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.drawImage(QRect(int(px), int(pyFromTop), image.width(), image.height()), image,
                    QRect(0, 0, image.width(), image.height()));
    }
    canvas.setDevicePixelRatio(k);
    // The rectangle handed on as the preset selection is where the pixels
    // really are: the whole-point size above, rounded down, and the rounded
    // pixel position would cut a row or a column off the output (or add one
    // of background) when the user finishes without touching the selection.
    // It is measured at the density the overlay crops with, the canvas's
    // pixel width over the screen's width in points.
    const qreal cropDensity = qreal(canvasW) / W;
    return EditorCanvas{canvas, QRectF(px / cropDensity, pyFromTop / cropDensity, image.width() / cropDensity,
                                       image.height() / cropDensity)};
}

std::optional<EditorCanvas> letterboxImage(const QImage &image, QScreen *screen)
{
    if (!screen)
        return std::nullopt;
    return letterboxImage(image, screen->geometry().size(), screen->devicePixelRatio(), applicationIsDark());
}

std::optional<QImage> rotateImageClockwise(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A quarter turn is an exact pixel permutation; no filtering happens.
    QImage turned = source.transformed(QTransform().rotate(90), Qt::FastTransformation);
    if (turned.isNull())
        return std::nullopt;
    turned.setColorSpace(QColorSpace::SRgb);
    turned.setDevicePixelRatio(image.devicePixelRatio());
    return turned;
}
