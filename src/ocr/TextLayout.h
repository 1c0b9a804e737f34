#pragma once
// Finds the text lines of a screen image before anything is read. Screens
// are not pages: a sidebar sits beside the content, a label beside its field,
// and a reader that takes each row of pixels as one line merges them
// ("通用设置 Launch at login"). The layout is cut recursively at blank
// stripes: at a wide enough blank column first (regions side by side), else at
// the widest blank row, until only single lines are left.
#include <QImage>
#include <QList>
#include <QRect>

namespace ocr {

struct TextLayout {
    // `gray` is 8-bit, dark text on a light background. Returns the line
    // boxes in reading order: region by region, left to right, each top to
    // bottom. Thin rules (dividers, table borders) do not count as text.
    static QList<QRect> lines(const QImage &gray);

    // Ink: pixels clearly darker than the lightest pixel near them, so text
    // on a grey panel counts as much as text on white, and the panel's edge
    // does not. One byte per pixel, 1 for ink.
    static QImage inkMask(const QImage &gray);

    // Two regions side by side are split when the blank stripe between them
    // is at least this many line heights wide: wider than the run of spaces
    // a terminal or a form puts between words.
    static constexpr double columnGapLines = 2.5;
};

} // namespace ocr
