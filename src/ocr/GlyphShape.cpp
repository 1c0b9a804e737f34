#include "ocr/GlyphShape.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ocr {

namespace {

// Glyphs lower than this (in the enlarged line) have too few pixels to
// measure a foot on.
constexpr int minimumHeight = 8;
// Less contrast than this is no text to measure.
constexpr int minimumContrast = 48;

} // namespace

bool GlyphShape::isClearlyNotCapitalL(const QImage &line, const QRect &box)
{
    if (line.format() != QImage::Format_Grayscale8 || box.isEmpty())
        return false;
    // The recogniser's boxes are a few pixels off at times: the glyph is
    // looked for around its box, over the line's whole height.
    const int pad = std::max(2, box.width() / 2);
    const QRect window = QRect(box.left() - pad, 0, box.width() + 2 * pad, line.height()).intersected(line.rect());
    const QRect seed = box.intersected(window);
    if (seed.isEmpty())
        return false;
    const int w = window.width(), h = window.height();
    int lo = 255, hi = 0;
    for (int y = 0; y < h; ++y) {
        const uchar *row = line.constScanLine(window.top() + y) + window.left();
        const auto [mn, mx] = std::minmax_element(row, row + w);
        lo = std::min<int>(lo, *mn);
        hi = std::max<int>(hi, *mx);
    }
    if (hi - lo < minimumContrast)
        return false;
    const int threshold = hi - int(inkShare * (hi - lo));
    std::vector<uint8_t> ink(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uchar *row = line.constScanLine(window.top() + y) + window.left();
        for (int x = 0; x < w; ++x)
            ink[size_t(y) * w + x] = row[x] < threshold;
    }

    // The glyph: of the strokes with ink in the box, the one with the most.
    std::vector<int> label(ink.size(), 0);
    std::vector<int> stack;
    int best = 0, bestInside = 0, labels = 0;
    for (int sy = seed.top(); sy <= seed.bottom(); ++sy) {
        for (int sx = seed.left() - window.left(); sx <= seed.right() - window.left(); ++sx) {
            const size_t start = size_t(sy - window.top()) * w + sx;
            if (!ink[start] || label[start])
                continue;
            const int id = ++labels;
            int inside = 0;
            label[start] = id;
            stack.assign(1, int(start));
            while (!stack.empty()) {
                const int p = stack.back();
                stack.pop_back();
                const int px = p % w, py = p / w;
                inside += seed.contains(px + window.left(), py + window.top());
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int qx = px + dx, qy = py + dy;
                        if (qx < 0 || qy < 0 || qx >= w || qy >= h)
                            continue;
                        const size_t q = size_t(qy) * w + qx;
                        if (ink[q] && !label[q]) {
                            label[q] = id;
                            stack.push_back(int(q));
                        }
                    }
                }
            }
            if (inside > bestInside) {
                bestInside = inside;
                best = id;
            }
        }
    }
    if (!best)
        return false;

    int x0 = w, x1 = -1, y0 = h, y1 = -1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (label[size_t(y) * w + x] == best) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    // A glyph stands free on its page. Ink reaching the edge of the window
    // is the page itself (light text on a dark button: the darker side is
    // the background) or glyphs run together: nothing to measure.
    if (x0 == 0 || y0 == 0 || x1 == w - 1 || y1 == h - 1)
        return false;
    const int height = y1 - y0 + 1;
    if (height < minimumHeight)
        return false;

    // The stem: the column with the longest unbroken run of ink, and the
    // ones beside it inked nearly as far. The sides of an "o" are round
    // and shorter.
    std::vector<int> column(size_t(x1 - x0 + 1), 0);
    for (int x = x0; x <= x1; ++x) {
        int run = 0;
        for (int y = y0; y <= y1; ++y) {
            run = label[size_t(y) * w + x] == best ? run + 1 : 0;
            column[size_t(x - x0)] = std::max(column[size_t(x - x0)], run);
        }
    }
    const auto tallest = std::max_element(column.begin(), column.end());
    const double stemRows = stemShare * height;
    if (*tallest < stemRows)
        return false;
    size_t stemRight = size_t(tallest - column.begin());
    while (stemRight + 1 < column.size() && column[stemRight + 1] >= stemRows)
        ++stemRight;

    size_t stemLeft = size_t(tallest - column.begin());
    while (stemLeft > 0 && column[stemLeft - 1] >= stemRows)
        --stemLeft;

    // How far right of the stem the rows from `first` to `last` reach.
    auto reachRight = [&](int first, int last) {
        int reach = 0;
        for (int y = first; y <= last; ++y)
            for (int x = x0 + int(stemRight) + 1; x <= x1; ++x)
                if (label[size_t(y) * w + x] == best)
                    reach = std::max(reach, x - x0 - int(stemRight));
        return reach;
    };
    const int quarter = std::max(1, height / 4);
    // An L or an l is a stem with serifs or a foot at most: a bowl beside
    // the stem (the round sides of an "o", a "b") is another letter.
    const bool stemAndFoot = reachRight(y0, y0 + quarter - 1) < capitalFoot * height
                          && int(stemLeft) < bowlShare * height;
    if (!stemAndFoot)
        return false;
    // The foot: how far right of the stem the lowest quarter reaches.
    return reachRight(y1 - quarter + 1, y1) < capitalFoot * height;
}

} // namespace ocr
