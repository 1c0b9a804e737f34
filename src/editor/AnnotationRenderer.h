#pragma once
// Draws annotations into the output image (the crop of a frozen display), in
// list order, so a later annotation paints over an earlier one.
#include "editor/Annotation.h"

#include <QImage>
#include <QList>
#include <QRectF>

class QPainter;

// Draws one annotation into `context`, whose user space is the crop's pixels
// (top-left origin, y down). `source` is the unannotated crop, read by mosaics;
// `selection` is the rectangle (overlay points) the crop was cut from; `scale`
// is output pixels per point. The painter's state is left as it was.
void renderAnnotation(const Annotation &annotation, const QImage &source, QPainter &context, const QRectF &selection,
                      double scale);

// The crop with every annotation drawn in (a 32-bit premultiplied copy, same
// pixel size and device pixel ratio as `crop`).
QImage renderAnnotations(const QImage &crop, const QList<Annotation> &annotations, const QRectF &selection, double scale);
