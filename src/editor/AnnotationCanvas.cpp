#include "editor/AnnotationCanvas.h"

#include "editor/AnnotationGeometry.h"
#include "editor/AnnotationPainter.h"
#include "editor/Mosaic.h"

#include <QPainter>

QHash<QString, QImage> MosaicPreviewCache::removingEntries(const QString &prefix) const
{
    QHash<QString, QImage> kept;
    kept.reserve(store.size());
    for (auto it = store.cbegin(); it != store.cend(); ++it)
        if (!it.key().startsWith(prefix))
            kept.insert(it.key(), it.value());
    return kept;
}

QString MosaicPreviewCache::idPrefix(const Annotation &a)
{
    return a.id.toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('-');
}

QString MosaicPreviewCache::key(const Annotation &a)
{
    const QRectF box = integralRect(a.box());
    return idPrefix(a) + (a.style.mosaicMode == MosaicMode::blur ? QStringLiteral("blur") : QStringLiteral("pixelate")) +
           QLatin1Char('-') + QString::number(qint64(a.style.brushSize)) + QLatin1Char('-') +
           QStringLiteral("%1,%2,%3,%4")
               .arg(qint64(box.x()))
               .arg(qint64(box.y()))
               .arg(qint64(box.width()))
               .arg(qint64(box.height()));
}

namespace {

std::optional<std::pair<QImage, QRectF>> canvasMosaic(const Annotation &a, bool committed, const CanvasInputs &in)
{
    if (!in.baseImage || in.baseImage->isNull())
        return std::nullopt;
    const double s = in.screenScale > 0 ? in.screenScale : 1;
    const QRectF box = integralRect(a.box());
    const QRectF pixels(box.x() * s, box.y() * s, box.width() * s, box.height() * s);
    const QRect cut = mosaicCutRect(in.baseImage->size(), pixels);
    // Drawn where it was cut from, so a mosaic reaching past the display is not stretched.
    const QRectF target(cut.x() / s, cut.y() / s, cut.width() / s, cut.height() / s);

    const QString key = committed && in.cache ? MosaicPreviewCache::key(a) : QString();
    if (!key.isEmpty()) {
        auto it = in.cache->store.constFind(key);
        if (it != in.cache->store.cend())
            return std::make_pair(it.value(), target);
    }
    auto image = mosaicImage(*in.baseImage, a.style, pixels);
    if (!image)
        return std::nullopt;
    if (!key.isEmpty()) {
        in.cache->store = in.cache->removingEntries(MosaicPreviewCache::idPrefix(a));
        in.cache->store.insert(key, *image);
    }
    return std::make_pair(*image, target);
}

} // namespace

void drawLiveAnnotation(QPainter &painter, const Annotation &annotation, bool committed, const CanvasInputs &inputs)
{
    AnnotationPaintContext ctx;
    ctx.target = AnnotationPaintContext::Target::canvas;
    ctx.scale = 1;
    ctx.mosaic = [committed, &inputs](const Annotation &a) { return canvasMosaic(a, committed, inputs); };
    ctx.hidesBadgeLabel = inputs.isEditingLabel;
    paintAnnotation(painter, annotation, ctx);
}

void drawCanvasAnnotations(QPainter &painter, const QRectF &clip, const QList<Annotation> &annotations,
                           const std::optional<Annotation> &draft, const CanvasInputs &inputs)
{
    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);
    for (const Annotation &a : annotations)
        drawLiveAnnotation(painter, a, true, inputs);
    if (draft)
        drawLiveAnnotation(painter, *draft, false, inputs);
    painter.restore();
}
