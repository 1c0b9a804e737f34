#pragma once
// A capture framed by a template: background, padding, rounded corners,
// shadow, outline and, with the template's chrome on, a header band (logo,
// title, subtitle) and a footer line (resolved fields and the mark).
// Runs on the GUI thread (fonts).
#include "decor/TemplateModel.h"

#include <QImage>
#include <QRectF>
#include <optional>

class QPainter;

// The framed capture, or nothing when the scale is bad or the output image
// cannot be made.
std::optional<QImage> renderTemplateImage(const QImage &image, const TemplateModel &templ, double scale);

// The logo in a rounded square (corner 4 × scale), filling it without
// distortion (cropped to the square), or the scissors placeholder when there
// is no readable logo.
void drawTemplateLogo(QPainter &p, const TemplateModel &templ, const QRectF &square, double scale);
