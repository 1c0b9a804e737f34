#pragma once
// The shape of one glyph in a line image, where the recogniser's choice of
// letter case is not to be trusted. The English model reads a monospace "l"
// (a stem whose foot turns a little to the right) as "L" at the start of a
// word ("the Lazy dog", "ls -L"), and sure of it: its own alternatives do not
// help. The ink itself does: the foot of an "L" is a bar about a third of
// the glyph's height or longer, in every font, while the foot of an "l" is
// at most a short tail.
#include <QImage>
#include <QRect>

namespace ocr {

struct GlyphShape {
    // Whether the glyph in `box` of `line` (8-bit, dark text on a light page,
    // as given to the recogniser) is clearly no capital L: one stroke, an
    // upright stem with at most serifs beside its top, whose foot reaches
    // less than `capitalFoot` of its height to the right. False whenever that
    // cannot be told (no ink, no upright stem, a bowl beside it, ink that
    // runs on to its neighbours or is the page, too little contrast): the
    // reading then stays as it is.
    static bool isClearlyNotCapitalL(const QImage &line, const QRect &box);

    // The foot of a capital L reaches at least 0.29 of its height in the
    // fonts a desktop shows (0.4 to 0.6 in most); the tail of a monospace l
    // at most 0.21 to 0.27.
    static constexpr double capitalFoot = 0.25;
    // Ink: darker than the page by this share of the glyph's contrast. Below
    // one half, so that the thin bar of a serif font's L still counts.
    static constexpr double inkShare = 0.35;
    // A stem: a column inked without a break over this share of the
    // glyph's height.
    static constexpr double stemShare = 0.8;
    // Ink reaching this share of the height left of the stem is a bowl, no
    // serif (those reach about a third at most).
    static constexpr double bowlShare = 0.5;
};

} // namespace ocr
