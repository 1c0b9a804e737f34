#pragma once
// Synthetic pictures of the capture self-tests. Rows count from the top.
#include <QImage>

// 2 × 1 pixels: left opaque red, right opaque blue (32-bit premultiplied,
// bytes blue, green, red, alpha). Null when the bitmap cannot be made.
QImage makeRedBlueTestImage();

// A copy of `source` with a 400 × 200 block of one-pixel columns, white on
// even columns and black on odd ones, whose corner sits at x = w/2 - 200 and
// whose bottom edge at h/2 - 100 above the bottom (halves truncated); a
// source smaller than the block clips it. Null for a null source.
QImage makeStripedBlockImage(const QImage &source);

// W × H pixels: rows above the middle #3366CC, rows below rgb(204, 102, 51);
// the lower colour takes H/2 rows (truncated), the upper one the rest.
QImage makePickColorTestImage(int width, int height);
