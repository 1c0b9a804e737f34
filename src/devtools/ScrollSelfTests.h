#pragma once
// The two self-tests of scrolling capture.
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

// "QUORVEL_SCROLL_TEST" (the PNG path to write): a real scrolling capture
// session over a window of ours whose content the test scrolls itself; ends
// the process when the session delivers ("SCROLL TEST: composed WxH -> path",
// status 0; "SCROLL TEST: compose FAILED", status 1). Returns at once when the
// variable is absent.
void runScrollCaptureSelfTestIfRequested();

// "QUORVEL_STITCH_TEST" (the PNG path to write): stitches 42 synthetic frames
// of a page with a fixed footer and looks for copies of the footer's
// separator line in the body. Never returns when the variable is set.
void runStitchSelfTestIfRequested();

// Frame `index` of the stitch self-test, the page scrolled down by `offset`
// rows: 900 × 1200, green stripes every 44 rows above a two-line separator
// whose greys flicker from frame to frame, and a fixed footer.
QImage makeStitchTestFrame(int offset, int index);

// The rows of `image` (all but the bottom 168) whose left margin, x 8 to 39,
// is as bright as the footer's second separator line.
QList<int> stitchSeamRows(const QImage &image);

// The verdict after the tag "STITCH TEST: ": "PASS composed WxH, no seam
// lines -> path", or "FAIL seam lines at rows [first 12] (total n) -> path".
QString stitchVerdict(const QList<int> &seams, QSize composed, const QString &path);
