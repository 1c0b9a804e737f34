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

// The 8×8 ordered dither at bayer scale 5: the matrix's 0…63 shifted down by
// the scale, less 1 << (5 − scale), so each channel moves by −1 or 0.
std::array<int8_t, 64> orderedDither()
{
    constexpr int scale = 5;
    std::array<int8_t, 64> offsets{};
    for (int p = 0; p < 64; ++p) {
        const int q = p ^ (p >> 3);
        const int value = (p & 4) >> 2 | (q & 4) >> 1 | (p & 2) << 1 | (q & 2) << 2 | (p & 1) << 4 | (q & 1) << 5;
        offsets[size_t(p)] = int8_t((value >> scale) - (1 << (5 - scale)));
    }
    return offsets;
}

const std::array<int8_t, 64> ditherOffsets = orderedDither();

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

struct GifPaletteBuilder::ExactColour {
    uint32_t key; // 0x01rrggbb; 0 for a free slot
    uint32_t count;
};

GifPaletteBuilder::GifPaletteBuilder()
    // calloc: untouched pages cost no memory.
    : m_cells(static_cast<Cell *>(std::calloc(cellCount, sizeof(Cell)))),
      m_exact(static_cast<ExactColour *>(std::calloc(exactSlots, sizeof(ExactColour))))
{
}

GifPaletteBuilder::~GifPaletteBuilder()
{
    std::free(m_cells);
    std::free(m_exact);
}

void GifPaletteBuilder::countExact(uint32_t rgb)
{
    const uint32_t key = 0x01000000u | rgb;
    uint32_t at = (key * 2654435761u) >> (32 - exactBits);
    while (m_exact[at].key != 0 && m_exact[at].key != key)
        at = (at + 1) & (exactSlots - 1);
    if (m_exact[at].key == 0) {
        if (++m_exactUsed > exactSlots / 2) {
            // Too many colours: the cube alone serves.
            std::free(m_exact);
            m_exact = nullptr;
            return;
        }
        m_exact[at].key = key;
    }
    // A count that would wrap (a colour in 4 billion changed pixels) stays
    // at its largest; the colour is among the heaviest anyway.
    if (m_exact[at].count != UINT32_MAX)
        ++m_exact[at].count;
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
            if (m_exact)
                countExact(now[x] & 0xffffffu);
            Cell &cell = cells[cellOf(r, g, b)];
            ++cell.count;
            cell.sum[0] += unsigned(r);
            cell.sum[1] += unsigned(g);
            cell.sum[2] += unsigned(b);
        }
    }
}

std::vector<QRgb> GifPaletteBuilder::palette(int maxColors) const
{
    std::vector<Entry> entries;
    if (m_exact) {
        for (uint32_t i = 0; i < exactSlots; ++i)
            if (m_exact[i].key != 0)
                entries.push_back(Entry{m_exact[i].count,
                                        {double((m_exact[i].key >> 16) & 0xff), double((m_exact[i].key >> 8) & 0xff),
                                         double(m_exact[i].key & 0xff)}});
    }
    const bool fromCube = entries.empty();
    for (int i = 0; fromCube && m_cells && i < cellCount; ++i) {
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
        const int8_t *dither = ditherOffsets.data() + (y & 7) * 8;
        for (int x = 0; x < width; ++x, p += 4) {
            const uint8_t plain = nearest(p[2], p[1], p[0]);
            const int d = dither[x & 7];
            if (d == 0) {
                out[x] = plain;
                continue;
            }
            // The dithered colour is taken only when its entry is a near
            // neighbour of the plain one (no channel more than about two
            // levels off): that turns a gradient's fine steps into a pattern
            // of neighbouring entries. Between distant entries (the edges of
            // text) a one-level nudge is no dither, only noise that breaks
            // runs and makes files larger.
            const uint8_t nudged = nearest(std::max(0, p[2] + d), std::max(0, p[1] + d), std::max(0, p[0] + d));
            const int dr = m_r[plain] - m_r[nudged], dg = m_g[plain] - m_g[nudged], db = m_b[plain] - m_b[nudged];
            out[x] = dr * dr + dg * dg + db * db <= 12 ? nudged : plain;
        }
    }
}
