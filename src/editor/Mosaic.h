#pragma once
// Image operations of the mosaic tool. Both the live canvas (every pointer move
// of a drag) and the output renderer use them, so they must stay fast.
#include "core/AnnotationStyle.h"

#include <QImage>
#include <QRectF>
#include <optional>

// Mosaic of a pixel rectangle of `source`: the rectangle is clipped to the
// source and made integral; nothing when it is 1 pixel or less in a direction.
// The strength k = max(brushSize / 2, 4) pixels of the source.
std::optional<QImage> mosaicImage(const QImage &source, const AnnotationStyle &style, const QRectF &rect);

// The rectangle mosaicImage() actually cuts: `rect` clipped to `sourceSize` and made integral.
QRect mosaicCutRect(const QSize &sourceSize, const QRectF &rect);

// Solid blocks: the input reduced to max(1, trunc(w/k)) x max(1, trunc(h/k)) and
// enlarged back without interpolation. Same pixel size as the input.
std::optional<QImage> pixelate(const QImage &image, double blockSize);

// Gaussian blur of standard deviation `sigma`, edge pixels extended outwards so
// borders do not darken. Same pixel size as the input.
std::optional<QImage> blur(const QImage &image, double sigma);

// Size of the reduced image pixelate() uses for an input of `size`.
QSize pixelateSmallSize(const QSize &size, double blockSize);
