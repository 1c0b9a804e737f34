#pragma once
// A capture framed by a template: background, padding, rounded corners,
// shadow, outline and, with the template's chrome on, a header band (logo,
// title, subtitle) and a footer line (resolved fields and the mark).
// Runs on the GUI thread (fonts).
#include "decor/TemplateModel.h"

#include <QImage>
#include <QRectF>
#include <QSize>
#include <optional>

class QPainter;

// The numbers of a template as the renderer uses them: every length of the
// file clamped to a sane range and multiplied by the scale.
struct TemplateMetrics
{
    double scale = 1;
    double padding = 0;       // output pixels
    double cornerRadius = 0;  // output pixels, before fitting to the capture
    double borderWidth = 0;   // output pixels
    double shadowBlur = 0;    // output pixels (half the stored radius)
    double shadowOpacity = 0; // 0...1
    double shadowOffsetY = 0; // output pixels, downwards
};
// Nothing when the scale is not a finite number above zero.
std::optional<TemplateMetrics> templateMetrics(const TemplateModel &templ, double scale);

// The output size for a capture of `capture` pixels (before rounding), or
// nothing for a bad scale.
std::optional<QSizeF> templateOutputSize(const TemplateModel &templ, QSize capture, double scale);

// The framed capture, or nothing when the scale is bad or the output image
// cannot be made.
std::optional<QImage> renderTemplateImage(const QImage &image, const TemplateModel &templ, double scale);

// The logo in a rounded square (corner 4 × scale), filling it without
// distortion (cropped to the square), or the scissors placeholder when there
// is no readable logo.
void drawTemplateLogo(QPainter &p, const TemplateModel &templ, const QRectF &square, double scale);
