#include "editor/AnnotationCanvas.h"

#include "editor/AnnotationGeometry.h"
#include "editor/AnnotationPainter.h"
#include "editor/Mosaic.h"

#include <QPainter>
#include <QSet>
#include <cmath>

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

bool sameDrawing(const Annotation &a, const Annotation &b)
{
    return a.tool == b.tool && a.start == b.start && a.end == b.end && a.style == b.style && a.text == b.text &&
           a.label == b.label && a.maxWidth == b.maxWidth && a.rotation == b.rotation && a.points == b.points;
}

// The painter maps overlay points to device pixels by a plain scale (the
// overlay view's case); layers are only used then.
std::optional<double> plainScale(const QPainter &p)
{
    const QTransform t = p.combinedTransform();
    if (t.type() > QTransform::TxScale || t.m11() != t.m22() || t.m11() <= 0 || t.dx() != 0 || t.dy() != 0)
        return std::nullopt;
    return t.m11();
}

void paintDirect(QPainter &painter, const Annotation &annotation, bool committed, const CanvasInputs &inputs)
{
    AnnotationPaintContext ctx;
    ctx.target = AnnotationPaintContext::Target::canvas;
    ctx.scale = 1;
    ctx.mosaic = [committed, &inputs](const Annotation &a) { return canvasMosaic(a, committed, inputs); };
    ctx.hidesBadgeLabel = inputs.isEditingLabel;
    paintAnnotation(painter, annotation, ctx);
}

void paintLayered(QPainter &painter, const Annotation &a, const CanvasInputs &in, double dpr)
{
    const bool hidden = in.isEditingLabel && in.isEditingLabel(a);
    AnnotationLayerCache::Layer &layer = in.layers->layers[a.id];
    if (layer.image.isNull() || layer.labelHidden != hidden || layer.devicePixelRatio != dpr ||
        !sameDrawing(layer.drawn, a)) {
        const QRectF extent = annotationPaintExtent(a);
        // Snap the layer to device pixels so the blit lands exactly where a direct draw would.
        const double x0 = std::floor(extent.left() * dpr), y0 = std::floor(extent.top() * dpr);
        const double x1 = std::ceil(extent.right() * dpr), y1 = std::ceil(extent.bottom() * dpr);
        const QSize size(int(std::max(1.0, x1 - x0)), int(std::max(1.0, y1 - y0)));
        layer.drawn = a;
        layer.labelHidden = hidden;
        layer.devicePixelRatio = dpr;
        layer.origin = QPointF(x0 / dpr, y0 / dpr);
        layer.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        if (layer.image.isNull()) { // too big to keep: draw it directly
            in.layers->layers.remove(a.id);
            paintDirect(painter, a, true, in);
            return;
        }
        layer.image.setDevicePixelRatio(dpr);
        layer.image.fill(Qt::transparent);
        QPainter lp(&layer.image);
        lp.translate(-layer.origin);
        paintDirect(lp, a, true, in);
    }
    painter.drawImage(layer.origin, layer.image);
}

} // namespace

QRectF annotationPaintExtent(const Annotation &a)
{
    const double t = std::isfinite(a.style.thickness) ? std::abs(a.style.thickness) : 0;
    const double margin = 2;
    auto grown = [](const QRectF &r, double g) { return r.adjusted(-g, -g, g, g); };
    switch (a.tool) {
    case AnnotationTool::arrow:
    case AnnotationTool::line: {
        QRectF r = a.box();
        if (a.style.arrowVariant == ArrowVariant::curved) {
            const QPointF c = arrowControlPoint(a.start, a.end);
            // The curve stays inside the triangle of its ends and control point.
            r = QRectF(QPointF(std::min(r.left(), c.x()), std::min(r.top(), c.y())),
                       QPointF(std::max(r.right(), c.x()), std::max(r.bottom(), c.y())));
        }
        double g = t;
        if (a.tool == AnnotationTool::arrow) {
            const double head = std::isfinite(a.style.arrowHeadSize) ? std::abs(a.style.arrowHeadSize) : 0;
            const QRectF outline = arrowPath(a.style.arrowVariant == ArrowVariant::curved, a.start, a.end, t, head).boundingRect();
            r = r.united(outline);
            g = std::max(g, head + t);
        }
        return grown(r, g + margin);
    }
    case AnnotationTool::rect:
    case AnnotationTool::ellipse: {
        const QRectF box = a.box();
        double minX = box.center().x(), maxX = minX, minY = box.center().y(), maxY = minY;
        for (QPointF p : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
            const QPointF q = rotatedAbout(p, box.center(), std::isfinite(a.rotation) ? a.rotation : 0);
            minX = std::min(minX, q.x());
            maxX = std::max(maxX, q.x());
            minY = std::min(minY, q.y());
            maxY = std::max(maxY, q.y());
        }
        return grown(QRectF(QPointF(minX, minY), QPointF(maxX, maxY)), t + margin);
    }
    case AnnotationTool::pen:
    case AnnotationTool::highlighter:
    case AnnotationTool::text:
    case AnnotationTool::badge:
        return grown(annotationBounds(a), a.tool == AnnotationTool::highlighter ? 2 * t + margin : t + margin);
    case AnnotationTool::mosaic:
        return grown(integralRect(a.box()), margin);
    }
    return a.box();
}

void drawLiveAnnotation(QPainter &painter, const Annotation &annotation, bool committed, const CanvasInputs &inputs)
{
    // Mosaics are images already (and cached by their own key); drafts change
    // every frame; text is cheap to draw and blends differently onto a
    // transparent layer than onto the picture, so it is drawn in place.
    const bool layerable = annotation.tool != AnnotationTool::mosaic && annotation.tool != AnnotationTool::text &&
                           annotation.tool != AnnotationTool::badge;
    if (committed && inputs.layers && layerable) {
        if (const auto dpr = plainScale(painter)) {
            paintLayered(painter, annotation, inputs, *dpr);
            return;
        }
    }
    paintDirect(painter, annotation, committed, inputs);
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
    if (inputs.layers && !inputs.layers->layers.isEmpty()) {
        // Deleted or undone annotations give their layers back.
        QSet<QUuid> live;
        for (const Annotation &a : annotations)
            live.insert(a.id);
        for (auto it = inputs.layers->layers.begin(); it != inputs.layers->layers.end();)
            it = live.contains(it.key()) ? std::next(it) : inputs.layers->layers.erase(it);
    }
}
