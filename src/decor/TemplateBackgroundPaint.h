#pragma once
// How a template background paints, the same in the renderer, the quick pick
// and the settings previews, and whether it counts as light.
#include "decor/TemplateModel.h"
#include "ui/Appearance.h"

#include <QBrush>
#include <QColor>
#include <QRectF>

class QPainter;

// The solid colour, or a gradient from the rectangle's top-left to its
// bottom-right corner. Colours that do not parse take the palette's raised
// surface (solid, gradient start) or window surface (gradient end) of
// `appearance`.
QBrush templateBackgroundBrush(const TemplateBackground &background, const QRectF &rect, Appearance appearance);

// Fills `rect` with templateBackgroundBrush.
void drawTemplateBackground(QPainter &p, const TemplateBackground &background, const QRectF &rect,
                            Appearance appearance);

// True when the average luma of the background's readable colours is above
// 0.6. Its reader is deliberately lenient: it drops every "#" at both ends,
// needs six characters, accepts a "0x" prefix and stops at the first
// non-digit; unreadable colours do not count, and none at all is not light.
bool isLight(const TemplateBackground &background);

// The appearance the renderers take palette fallbacks from.
Appearance rendererAppearance();
