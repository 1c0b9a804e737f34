#pragma once
// Drawing templates and watermarks onto captures.
#include <QImage>
#include <optional>

struct TemplateModel;
struct WatermarkModel;

// The capture framed by the template's background, padding, corner radius,
// border and shadow; lengths are points multiplied by `scale`. None when no
// output image can be made.
std::optional<QImage> renderTemplateImage(const QImage &image, const TemplateModel &templ, double scale);

// The capture with the watermark text drawn over it (variables expanded).
std::optional<QImage> renderWatermarkImage(const QImage &image, const WatermarkModel &watermark, double scale);
