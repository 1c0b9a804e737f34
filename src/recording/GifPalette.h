#pragma once
// The colours of a GIF: one palette for a whole clip, built by median cut from
// a histogram of its frames, and the mapping of BGRA pixels onto it.
#include <QRgb>
#include <QSize>

#include <cstdint>
#include <vector>

// Counts the colours of the frames: exactly while there are at most 131072
// of them, else on a 6-bit-per-channel cube (each cell keeps the sum of its
// exact colours, so palette entries are not rounded to the cube). The palette
// is a median cut of that histogram, refined by a few rounds of k-means.
// After the first frame only pixels that differ from the previous frame
// count: a static background does not crowd out the colours of what moves.
class GifPaletteBuilder {
public:
    GifPaletteBuilder();
    ~GifPaletteBuilder();
    GifPaletteBuilder(const GifPaletteBuilder &) = delete;
    GifPaletteBuilder &operator=(const GifPaletteBuilder &) = delete;

    // False when the histogram's memory could not be had.
    bool isValid() const { return m_cells != nullptr; }
    // `previous` is the frame before (same size and stride), or null.
    void add(const uchar *bgra, int stride, const uchar *previous, QSize size);
    // At most `maxColors` opaque colours (at least one, black, when nothing was added).
    std::vector<QRgb> palette(int maxColors) const;

private:
    struct Cell;
    struct ExactColour;
    static constexpr int exactBits = 18;
    static constexpr uint32_t exactSlots = 1u << exactBits;
    void countExact(uint32_t rgb);

    Cell *m_cells = nullptr;
    // Exact colours as long as there are few (a gradient's steps are finer
    // than the cube); dropped once more than half the slots fill.
    ExactColour *m_exact = nullptr;
    uint32_t m_exactUsed = 0;
};

// Maps pixels to their nearest palette entry (squared RGB distance), with a
// light 8×8 ordered dither (bayer scale 5: −1 or 0 per channel) kept only
// between near-identical entries. Both depend only on a pixel's colour and
// position, so an unchanged area keeps its indices from frame to frame. Answers are cached
// per 24-bit colour; the cache is shared by all threads that quantise (a
// racing write stores the same value).
class GifColorMap {
public:
    explicit GifColorMap(std::vector<QRgb> palette);
    ~GifColorMap();
    GifColorMap(const GifColorMap &) = delete;
    GifColorMap &operator=(const GifColorMap &) = delete;

    int size() const { return int(m_palette.size()); }
    const std::vector<QRgb> &palette() const { return m_palette; }
    uint8_t nearest(int r, int g, int b);
    // Rows [rowBegin, rowEnd) of a BGRA image into `indices` (`width` per row).
    void quantise(const uchar *bgra, int stride, int width, int rowBegin, int rowEnd, uint8_t *indices);

private:
    uint8_t search(int r, int g, int b) const;

    std::vector<QRgb> m_palette;
    std::vector<int> m_r, m_g, m_b;
    uint8_t *m_cache = nullptr; // 2^24 entries: index + 1, 0 when not known yet
};
