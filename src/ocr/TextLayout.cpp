#include "ocr/TextLayout.h"

#include <algorithm>
#include <vector>

namespace ocr {

namespace {

// Wider than any stroke of text up to about 40 px, so the maximum near a
// stroke is the page around it.
constexpr int backgroundRadius = 8;
// Darker than the local page by this much is ink: grey hint text still is, a
// panel a shade darker than its neighbour is not.
constexpr int inkContrast = 56;
// No glyph of screen text has a straight stroke this long; dividers and
// borders do.
constexpr int ruleLength = 64;

// Running maximum over [i - r, i + r] of `n` values `stride` apart.
void maxFilter(const uchar *in, uchar *out, int n, int stride, int r)
{
    for (int i = 0; i < n; ++i) {
        const int from = std::max(0, i - r), to = std::min(n - 1, i + r);
        uchar m = 0;
        for (int j = from; j <= to; ++j)
            m = std::max(m, in[j * stride]);
        out[i * stride] = m;
    }
}

// Clears from `out` the straight runs of ink of `mask` at least
// `ruleLength` long in one direction. Both directions look at the same
// mask, so a divider crossing a border is found whole on both.
void removeRules(const QImage &mask, QImage &out, bool horizontal)
{
    const int outer = horizontal ? mask.height() : mask.width();
    const int inner = horizontal ? mask.width() : mask.height();
    for (int o = 0; o < outer; ++o) {
        auto at = [&](const QImage &img, int i) { return horizontal ? img.constScanLine(o)[i] : img.constScanLine(i)[o]; };
        int start = -1;
        for (int i = 0; i <= inner; ++i) {
            const bool ink = i < inner && at(mask, i);
            if (ink && start < 0)
                start = i;
            if (!ink && start >= 0) {
                if (i - start >= ruleLength)
                    for (int k = start; k < i; ++k)
                        (horizontal ? out.scanLine(o)[k] : out.scanLine(k)[o]) = 0;
                start = -1;
            }
        }
    }
}

class Cutter {
public:
    explicit Cutter(const QImage &mask) : m_mask(mask) {}

    void cut(QRect block, QList<QRect> &out, int depth = 0)
    {
        block = trimmed(block);
        if (block.isEmpty())
            return;
        const std::vector<int> rows = rowProfile(block);
        const QList<QPair<int, int>> bands = runs(rows);
        // A tall leaf (a deep recursion on a pathological image) is read as
        // it is rather than cut further.
        if (depth > 400) {
            out << block;
            return;
        }
        QList<int> heights;
        for (const auto &b : bands)
            heights << b.second - b.first;
        std::sort(heights.begin(), heights.end());
        const int lineHeight = heights.isEmpty() ? block.height() : heights.at(heights.size() / 2);

        // Side by side first: a blank column stripe through the whole block.
        const std::vector<int> cols = colProfile(block);
        // One line alone is split only at a much wider gap: a stripe through
        // many lines is a column, one gap in one line may be a table's
        // spacing ("Filesystem      Size").
        const double gapLines = TextLayout::columnGapLines * (bands.size() > 1 ? 1 : 2);
        const int minGap = std::max(8, int(lineHeight * gapLines));
        QList<QPair<int, int>> parts;
        int start = -1, gap = 0;
        for (int i = 0; i <= int(cols.size()); ++i) {
            const bool ink = i < int(cols.size()) && cols[size_t(i)] > 0;
            if (ink) {
                if (start < 0)
                    start = i;
                else if (gap >= minGap) {
                    parts << qMakePair(start, i - gap);
                    start = i;
                }
                gap = 0;
            } else {
                ++gap;
            }
        }
        if (start >= 0)
            parts << qMakePair(start, int(cols.size()) - gap);
        if (parts.size() > 1) {
            for (const auto &p : parts)
                cut(QRect(block.left() + p.first, block.top(), p.second - p.first, block.height()), out, depth + 1);
            return;
        }

        // Else one row of lines at a time, at the widest blank row stripe:
        // a heading's larger gap is cut before the lines of the columns
        // beneath it, so those columns are still seen whole.
        if (bands.size() <= 1) {
            out << block;
            return;
        }
        int bestAt = -1, bestGap = -1;
        for (int i = 1; i < bands.size(); ++i) {
            const int g = bands[i].first - bands[i - 1].second;
            if (g > bestGap) {
                bestGap = g;
                bestAt = i;
            }
        }
        const int splitY = block.top() + bands[bestAt].first;
        cut(QRect(QPoint(block.left(), block.top()), QPoint(block.right(), splitY - 1)), out, depth + 1);
        cut(QRect(QPoint(block.left(), splitY), block.bottomRight()), out, depth + 1);
    }

private:
    std::vector<int> rowProfile(const QRect &r) const
    {
        std::vector<int> p(size_t(r.height()), 0);
        for (int y = 0; y < r.height(); ++y) {
            const uchar *row = m_mask.constScanLine(r.top() + y) + r.left();
            int n = 0;
            for (int x = 0; x < r.width(); ++x)
                n += row[x];
            p[size_t(y)] = n;
        }
        return p;
    }
    std::vector<int> colProfile(const QRect &r) const
    {
        std::vector<int> p(size_t(r.width()), 0);
        for (int y = 0; y < r.height(); ++y) {
            const uchar *row = m_mask.constScanLine(r.top() + y) + r.left();
            for (int x = 0; x < r.width(); ++x)
                p[size_t(x)] += row[x];
        }
        return p;
    }
    // [first, second) runs of non-zero values.
    static QList<QPair<int, int>> runs(const std::vector<int> &p)
    {
        QList<QPair<int, int>> out;
        int start = -1;
        for (int i = 0; i <= int(p.size()); ++i) {
            const bool ink = i < int(p.size()) && p[size_t(i)] > 0;
            if (ink && start < 0)
                start = i;
            if (!ink && start >= 0) {
                out << qMakePair(start, i);
                start = -1;
            }
        }
        return out;
    }
    QRect trimmed(const QRect &r) const
    {
        if (r.isEmpty())
            return {};
        const std::vector<int> rows = rowProfile(r);
        int top = 0, bottom = r.height() - 1;
        while (top <= bottom && rows[size_t(top)] == 0)
            ++top;
        while (bottom >= top && rows[size_t(bottom)] == 0)
            --bottom;
        if (top > bottom)
            return {};
        const QRect v(r.left(), r.top() + top, r.width(), bottom - top + 1);
        const std::vector<int> cols = colProfile(v);
        int left = 0, right = v.width() - 1;
        while (cols[size_t(left)] == 0)
            ++left;
        while (cols[size_t(right)] == 0)
            --right;
        return QRect(v.left() + left, v.top(), right - left + 1, v.height());
    }

    const QImage &m_mask;
};

// Marks, accents and the dots of a colon can stand alone in a row of pixels:
// a sliver much lower than the lines around it joins the line it touches.
QList<QRect> mergeSlivers(QList<QRect> lines)
{
    if (lines.size() < 2)
        return lines;
    QList<int> heights;
    for (const QRect &r : lines)
        heights << r.height();
    std::sort(heights.begin(), heights.end());
    const int typical = heights.at(heights.size() / 2);
    for (int i = 0; i < lines.size();) {
        const QRect r = lines[i];
        if (r.height() * 10 >= typical * 4 || lines.size() < 2) {
            ++i;
            continue;
        }
        // The nearest line above or below that shares columns with it.
        int best = -1, bestDistance = typical / 2 + 1;
        for (int j = 0; j < lines.size(); ++j) {
            if (j == i || lines[j].right() < r.left() || lines[j].left() > r.right())
                continue;
            const int d = std::max(lines[j].top() - r.bottom(), r.top() - lines[j].bottom());
            if (d < bestDistance) {
                bestDistance = d;
                best = j;
            }
        }
        if (best < 0) {
            ++i;
            continue;
        }
        lines[best] = lines[best].united(r);
        lines.removeAt(i);
    }
    return lines;
}

} // namespace

QImage TextLayout::inkMask(const QImage &gray)
{
    const int w = gray.width(), h = gray.height();
    QImage across(w, h, QImage::Format_Grayscale8), page(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        maxFilter(gray.constScanLine(y), across.scanLine(y), w, 1, backgroundRadius);
    const int stride = int(across.bytesPerLine());
    for (int x = 0; x < w; ++x)
        maxFilter(across.constBits() + x, page.bits() + x, h, stride, backgroundRadius);
    QImage mask(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        const uchar *g = gray.constScanLine(y);
        const uchar *p = page.constScanLine(y);
        uchar *m = mask.scanLine(y);
        for (int x = 0; x < w; ++x)
            m[x] = p[x] - g[x] >= inkContrast ? 1 : 0;
    }
    QImage text = mask.copy();
    removeRules(mask, text, true);
    removeRules(mask, text, false);
    return text;
}

QList<QRect> TextLayout::lines(const QImage &gray)
{
    if (gray.isNull() || gray.format() != QImage::Format_Grayscale8)
        return {};
    const QImage mask = inkMask(gray);
    QList<QRect> out;
    Cutter(mask).cut(mask.rect(), out);
    return mergeSlivers(out);
}

} // namespace ocr
