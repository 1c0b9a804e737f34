#pragma once
// A watermark's text drawn over a capture: once at a corner or the centre,
// or tiled in staggered rows rising 22° to the right. Only the text,
// position, opacity, font size and colour take part. GUI thread (fonts).
#include "decor/WatermarkModel.h"

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <optional>

// The capture (same pixel size, premultiplied ARGB) with the watermark, or
// nothing when the capture is empty, the scale is not a finite number above
// zero or no image can be made. A text that resolves to nothing gives an
// unchanged copy.
std::optional<QImage> renderWatermarkImage(const QImage &image, const WatermarkModel &watermark, double scale);

// Where the top-left corner of a text of `text` size goes on an image of
// `image` size for the five single positions (tiled: the image's centre).
QPointF watermarkTextOrigin(WatermarkPosition position, QSizeF image, QSizeF text, double scale);
