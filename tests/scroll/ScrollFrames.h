#pragma once
// Synthetic scrolling pages for the stitcher and worker tests: a tall page of
// textured rows, and frames that show a window of it over a fixed footer.
#include <QImage>

#include <cstdint>

namespace scrolltest {

// A page `width` × `height` whose every row is a different pattern of 8-pixel
// grey blocks (seeded, so runs repeat).
QImage makePage(int width, int height, std::uint32_t seed = 1);

// A terminal's scrollback: `lines` text lines of `lineHeight` rows, dark
// 6×(lineHeight-6) glyph cells on white with blank rows between the lines,
// lines of every length, some empty (seeded).
QImage makeTerminalPage(int width, int lines, int lineHeight, std::uint32_t seed = 1);

// `frameHeight` rows: page rows offset.. above a footer of `footerRows`
// rows that never changes (mid grey with a dark box).
QImage frameAt(const QImage &page, int offset, int frameHeight, int footerRows = 0);

// Rows `from`..`to` of `image` (exclusive end) compared pixel by pixel with
// rows `otherFrom`.. of `other`.
bool sameRows(const QImage &image, int from, int to, const QImage &other, int otherFrom);

} // namespace scrolltest
