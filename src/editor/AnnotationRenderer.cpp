#include "editor/AnnotationRenderer.h"

#include "editor/AnnotationPainter.h"
#include "editor/Mosaic.h"

#include <QPainter>

namespace {

AnnotationPaintContext outputContext(const QImage &source, const QRectF &selection, double scale)
{
    AnnotationPaintContext ctx;
    ctx.target = AnnotationPaintContext::Target::output;
    ctx.origin = selection.topLeft();
    ctx.scale = scale;
    ctx.mosaic = [&source, selection, scale](const Annotation &a) -> std::optional<std::pair<QImage, QRectF>> {
        const QRectF box = QRectF(a.box().topLeft() - selection.topLeft(), a.box().size());
        const QRectF pixels(box.topLeft() * scale, box.size() * scale);
        const QRect cut = mosaicCutRect(source.size(), pixels);
        if (cut.isEmpty())
            return std::nullopt;
        auto image = mosaicImage(source, a.style, cut);
        if (!image)
            return std::nullopt;
        // Computed from the unannotated crop: whatever was drawn before is hidden.
        return std::make_pair(*image, QRectF(cut));
    };
    return ctx;
}

QImage logicalSource(const QImage &crop)
{
    // The renderer works in device pixels whatever ratio the crop carries.
    QImage s = crop;
    s.setDevicePixelRatio(1);
    return s;
}

} // namespace

void renderAnnotation(const Annotation &annotation, const QImage &source, QPainter &context, const QRectF &selection,
                      double scale)
{
    const QImage src = logicalSource(source);
    paintAnnotation(context, annotation, outputContext(src, selection, scale));
}

QImage renderAnnotations(const QImage &crop, const QList<Annotation> &annotations, const QRectF &selection, double scale)
{
    const QImage source = logicalSource(crop);
    QImage out = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (out.isNull() || annotations.isEmpty()) {
        out.setDevicePixelRatio(crop.devicePixelRatio());
        return out;
    }
    {
        QPainter painter(&out);
        const AnnotationPaintContext ctx = outputContext(source, selection, scale);
        for (const Annotation &a : annotations)
            paintAnnotation(painter, a, ctx);
    }
    out.setDevicePixelRatio(crop.devicePixelRatio());
    return out;
}
