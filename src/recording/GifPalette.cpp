#include "recording/GifPalette.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int cellBits = 6;
constexpr int cellCount = 1 << (3 * cellBits);

int cellOf(int r, int g, int b)
{
    constexpr int shift = 8 - cellBits;
    return (r >> shift) << (2 * cellBits) | (g >> shift) << cellBits | (b >> shift);
}

// A colour of the histogram: its count and the mean of its exact colours.
struct Entry {
    uint64_t count;
    double c[3];
};

// A box of the median cut: entries [begin, end), with the squared error of
// its mean colour (what splitting it can gain) and its widest axis.
struct Box {
    size_t begin, end;
    double error = 0;
    int axis = 0;
    double mean[3] = {0, 0, 0};
};

void measure(Box &box, const std::vector<Entry> &entries)
{
    double total = 0, sum[3] = {0, 0, 0};
    for (size_t i = box.begin; i < box.end; ++i) {
        total += double(entries[i].count);
        for (int k = 0; k < 3; ++k)
            sum[k] += double(entries[i].count) * entries[i].c[k];
    }
    for (int k = 0; k < 3; ++k)
        box.mean[k] = total > 0 ? sum[k] / total : 0;
    double spread[3] = {0, 0, 0};
    for (size_t i = box.begin; i < box.end; ++i)
        for (int k = 0; k < 3; ++k) {
            const double d = entries[i].c[k] - box.mean[k];
            spread[k] += double(entries[i].count) * d * d;
        }
    box.error = spread[0] + spread[1] + spread[2];
    box.axis = int(std::max_element(spread, spread + 3) - spread);
}

} // namespace

struct GifPaletteBuilder::Cell {
    uint64_t count;
    uint64_t sum[3]; // r, g, b
};

GifPaletteBuilder::GifPaletteBuilder()
    // calloc: the cube's untouched pages cost no memory.
    : m_cells(static_cast<Cell *>(std::calloc(cellCount, sizeof(Cell))))
{
}

GifPaletteBuilder::~GifPaletteBuilder()
{
    std::free(m_cells);
}

void GifPaletteBuilder::add(const uchar *bgra, int stride, const uchar *previous, QSize size)
{
    Cell *cells = m_cells;
    if (!cells)
        return;
    for (int y = 0; y < size.height(); ++y) {
        const uchar *row = bgra + qsizetype(y) * stride;
        const uint32_t *now = reinterpret_cast<const uint32_t *>(row);
        const uint32_t *before = previous ? reinterpret_cast<const uint32_t *>(previous + qsizetype(y) * stride) : nullptr;
        for (int x = 0; x < size.width(); ++x) {
            if (before && ((now[x] ^ before[x]) & 0xffffffu) == 0)
                continue;
            const int b = row[4 * x], g = row[4 * x + 1], r = row[4 * x + 2];
            Cell &cell = cells[cellOf(r, g, b)];
            ++cell.count;
            cell.sum[0] += unsigned(r);
            cell.sum[1] += unsigned(g);
            cell.sum[2] += unsigned(b);
            m_any = true;
        }
    }
}

std::vector<QRgb> GifPaletteBuilder::palette(int maxColors) const
{
    std::vector<Entry> entries;
    for (int i = 0; m_cells && i < cellCount; ++i) {
        const Cell &cell = m_cells[size_t(i)];
        if (cell.count == 0)
            continue;
        const double n = double(cell.count);
        entries.push_back(Entry{cell.count, {double(cell.sum[0]) / n, double(cell.sum[1]) / n, double(cell.sum[2]) / n}});
    }
    if (entries.empty())
        return {qRgb(0, 0, 0)};

    std::vector<Box> boxes{Box{0, entries.size()}};
    measure(boxes.front(), entries);
    while (int(boxes.size()) < std::max(1, maxColors)) {
        // Split the box whose mean stands worst for its colours, at the
        // median pixel along its widest axis.
        auto worst = std::max_element(boxes.begin(), boxes.end(), [](const Box &a, const Box &b) {
            return (a.end - a.begin < 2 ? -1.0 : a.error) < (b.end - b.begin < 2 ? -1.0 : b.error);
        });
        if (worst->end - worst->begin < 2 || worst->error <= 0)
            break;
        Box box = *worst;
        const int axis = box.axis;
        std::sort(entries.begin() + ptrdiff_t(box.begin), entries.begin() + ptrdiff_t(box.end),
                  [axis](const Entry &a, const Entry &b) { return a.c[axis] < b.c[axis]; });
        uint64_t total = 0;
        for (size_t i = box.begin; i < box.end; ++i)
            total += entries[i].count;
        size_t split = box.begin + 1;
        for (uint64_t seen = entries[box.begin].count; split < box.end - 1 && seen * 2 < total; ++split)
            seen += entries[split].count;
        Box low{box.begin, split}, high{split, box.end};
        measure(low, entries);
        measure(high, entries);
        *worst = low;
        boxes.push_back(high);
    }

    // A few rounds of Lloyd's refinement: each colour moves to the mean of
    // the histogram colours nearest to it, which lowers the error of the
    // median cut's box means.
    std::vector<std::array<double, 3>> centres;
    for (const Box &box : boxes)
        centres.push_back({box.mean[0], box.mean[1], box.mean[2]});
    for (int round = 0; round < 4; ++round) {
        std::vector<std::array<double, 4>> sums(centres.size(), {0, 0, 0, 0});
        for (const Entry &e : entries) {
            size_t best = 0;
            double bestDistance = 1e30;
            for (size_t i = 0; i < centres.size(); ++i) {
                const double dr = centres[i][0] - e.c[0], dg = centres[i][1] - e.c[1], db = centres[i][2] - e.c[2];
                const double d = dr * dr + dg * dg + db * db;
                if (d < bestDistance) {
                    bestDistance = d;
                    best = i;
                }
            }
            const double n = double(e.count);
            sums[best][0] += n * e.c[0];
            sums[best][1] += n * e.c[1];
            sums[best][2] += n * e.c[2];
            sums[best][3] += n;
        }
        for (size_t i = 0; i < centres.size(); ++i)
            if (sums[i][3] > 0)
                centres[i] = {sums[i][0] / sums[i][3], sums[i][1] / sums[i][3], sums[i][2] / sums[i][3]};
    }

    std::vector<QRgb> colours;
    for (const auto &c : centres)
        colours.push_back(qRgb(int(c[0] + 0.5), int(c[1] + 0.5), int(c[2] + 0.5)));
    return colours;
}

GifColorMap::GifColorMap(std::vector<QRgb> palette)
    : m_palette(std::move(palette)),
      // calloc: only the pages of colours that occur take memory.
      m_cache(static_cast<uint8_t *>(std::calloc(size_t(1) << 24, 1)))
{
    if (m_palette.empty())
        m_palette.push_back(qRgb(0, 0, 0));
    m_palette.resize(std::min<size_t>(m_palette.size(), 255));
    for (QRgb c : m_palette) {
        m_r.push_back(qRed(c));
        m_g.push_back(qGreen(c));
        m_b.push_back(qBlue(c));
    }
}

GifColorMap::~GifColorMap()
{
    std::free(m_cache);
}

uint8_t GifColorMap::search(int r, int g, int b) const
{
    int best = 0, bestDistance = INT32_MAX;
    const int n = int(m_r.size());
    for (int i = 0; i < n; ++i) {
        const int dr = m_r[size_t(i)] - r, dg = m_g[size_t(i)] - g, db = m_b[size_t(i)] - b;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return uint8_t(best);
}

uint8_t GifColorMap::nearest(int r, int g, int b)
{
    if (!m_cache)
        return search(r, g, b);
    std::atomic_ref<uint8_t> slot(m_cache[size_t(r) << 16 | size_t(g) << 8 | size_t(b)]);
    uint8_t known = slot.load(std::memory_order_relaxed);
    if (known == 0) {
        known = uint8_t(search(r, g, b) + 1);
        slot.store(known, std::memory_order_relaxed);
    }
    return uint8_t(known - 1);
}

void GifColorMap::quantise(const uchar *bgra, int stride, int width, int rowBegin, int rowEnd, uint8_t *indices)
{
    for (int y = rowBegin; y < rowEnd; ++y) {
        const uchar *p = bgra + qsizetype(y) * stride;
        uint8_t *out = indices + qsizetype(y) * width;
        for (int x = 0; x < width; ++x, p += 4)
            out[x] = nearest(p[2], p[1], p[0]);
    }
}
