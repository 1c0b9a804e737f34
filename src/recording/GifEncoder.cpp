#include "recording/GifEncoder.h"

#include <algorithm>
#include <cstring>

namespace {

// Bits of the colour table: room for the palette and the transparent slot.
int tableBits(int paletteSize)
{
    int bits = 1;
    while ((1 << bits) < paletteSize + 1)
        ++bits;
    return bits;
}

void put16(std::vector<uint8_t> &out, int value)
{
    out.push_back(uint8_t(value & 0xff));
    out.push_back(uint8_t((value >> 8) & 0xff));
}

// GIF's variable-width LZW (codes of at most 12 bits, least significant bit
// first). The string table is a hash of (prefix code, next index) → code.
class LzwEncoder {
public:
    LzwEncoder(int minCodeSize, std::vector<uint8_t> &out)
        : m_minCodeSize(minCodeSize), m_clear(1 << minCodeSize), m_out(out)
    {
        reset();
        writeCode(m_clear);
    }

    // Adds a pixel that may be sent as `index` or, when `other` is not −1, as
    // `other` (both show the same): the one that continues the current string.
    // The one sent.
    int put(uint8_t index, int other = -1)
    {
        if (m_current < 0) {
            m_current = index;
            return index;
        }
        uint32_t slot;
        if (find(index, &slot))
            return index;
        uint32_t otherSlot;
        if (other >= 0 && find(uint8_t(other), &otherSlot))
            return other;
        const uint32_t key = (uint32_t(m_current) << 8 | index) + 1;
        writeCode(m_current);
        // The decoder adds this string when it reads the next code and widens
        // its codes once the next free one needs another bit: so do we.
        const int code = m_next++;
        m_keys[slot] = key;
        m_codes[slot] = uint16_t(code);
        if (code >= (1 << m_codeSize))
            ++m_codeSize;
        if (code == maxCode) {
            writeCode(m_clear);
            reset();
        }
        m_current = index;
        return index;
    }

    void finish()
    {
        if (m_current >= 0)
            writeCode(m_current);
        writeCode(m_clear + 1); // end of information
        if (m_bitCount > 0)
            m_out.push_back(uint8_t(m_bits & 0xff));
    }

private:
    static constexpr int maxCode = 4095;
    static constexpr int hashBits = 13;
    static constexpr uint32_t hashSize = 1u << hashBits;

    // Whether the current string followed by `index` is known (it then
    // becomes the current one); else `slot` is where it would go.
    bool find(uint8_t index, uint32_t *slot)
    {
        const uint32_t key = (uint32_t(m_current) << 8 | index) + 1;
        uint32_t at = (key * 2654435761u) >> (32 - hashBits);
        while (m_keys[at] != 0) {
            if (m_keys[at] == key) {
                m_current = m_codes[at];
                return true;
            }
            at = (at + 1) & (hashSize - 1);
        }
        *slot = at;
        return false;
    }

    void reset()
    {
        std::fill(std::begin(m_keys), std::end(m_keys), 0u);
        m_codeSize = m_minCodeSize + 1;
        m_next = m_clear + 2;
    }

    void writeCode(int code)
    {
        m_bits |= uint64_t(code) << m_bitCount;
        m_bitCount += m_codeSize;
        while (m_bitCount >= 8) {
            m_out.push_back(uint8_t(m_bits & 0xff));
            m_bits >>= 8;
            m_bitCount -= 8;
        }
    }

    const int m_minCodeSize;
    const int m_clear;
    std::vector<uint8_t> &m_out;
    int m_codeSize = 0;
    int m_next = 0;
    int m_current = -1;
    uint64_t m_bits = 0;
    int m_bitCount = 0;
    uint32_t m_keys[hashSize];
    uint16_t m_codes[hashSize];
};

// The smallest rectangle holding every pixel that differs; empty when none does.
void changedRect(const uint8_t *a, const uint8_t *b, int width, int height, int *left, int *top, int *right,
                 int *bottom)
{
    const size_t w = size_t(width);
    int y0 = 0, y1 = height - 1;
    while (y0 < height && std::memcmp(a + y0 * w, b + y0 * w, w) == 0)
        ++y0;
    if (y0 == height) {
        *left = *top = 0;
        *right = *bottom = -1;
        return;
    }
    while (y1 > y0 && std::memcmp(a + y1 * w, b + y1 * w, w) == 0)
        --y1;
    int x0 = width, x1 = -1;
    for (int y = y0; y <= y1; ++y) {
        const uint8_t *ra = a + y * w, *rb = b + y * w;
        int x = 0;
        while (x < x0 && ra[x] == rb[x])
            ++x;
        x0 = std::min(x0, x);
        int r = width - 1;
        while (r > x1 && ra[r] == rb[r])
            --r;
        x1 = std::max(x1, r);
    }
    *left = x0;
    *top = y0;
    *right = x1;
    *bottom = y1;
}

} // namespace

namespace gif {

std::vector<uint8_t> fileHead(QSize size, const std::vector<QRgb> &palette)
{
    const int paletteSize = int(std::min<size_t>(palette.size(), 255));
    const int bits = tableBits(paletteSize);
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    put16(out, size.width());
    put16(out, size.height());
    out.push_back(uint8_t(0x80 | (bits - 1) << 4 | (bits - 1))); // global table of 2^bits colours
    out.push_back(0);                                              // background colour
    out.push_back(0);                                              // square pixels
    for (int i = 0; i < (1 << bits); ++i) {
        const QRgb c = i < paletteSize ? palette[size_t(i)] : qRgb(0, 0, 0);
        out.push_back(uint8_t(qRed(c)));
        out.push_back(uint8_t(qGreen(c)));
        out.push_back(uint8_t(qBlue(c)));
    }
    static const uint8_t loopForever[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0',
                                          0x03, 0x01, 0x00, 0x00, 0x00};
    out.insert(out.end(), std::begin(loopForever), std::end(loopForever));
    return out;
}

std::vector<uint8_t> frameBlock(const uint8_t *indices, const uint8_t *previous, QSize size, int paletteSize,
                                int delayCs)
{
    const int width = size.width(), height = size.height();
    const int transparent = transparentIndex(paletteSize);
    int left = 0, top = 0, right = width - 1, bottom = height - 1;
    if (previous)
        changedRect(indices, previous, width, height, &left, &top, &right, &bottom);
    const bool unchanged = right < left;
    if (unchanged)
        left = top = right = bottom = 0; // one transparent pixel still carries the delay

    std::vector<uint8_t> out;
    out.reserve(size_t(right - left + 1) * size_t(bottom - top + 1) / 2 + 64);
    // Graphic control: keep the frame when the next comes (disposal 1), the
    // transparent index where the frame before shows through.
    out.insert(out.end(), {0x21, 0xF9, 0x04, uint8_t(1 << 2 | (previous ? 1 : 0))});
    put16(out, std::clamp(delayCs, 0, 0xffff));
    out.push_back(uint8_t(previous ? transparent : 0));
    out.push_back(0);
    // Image descriptor: the rectangle, no local table, not interlaced.
    out.push_back(0x2C);
    put16(out, left);
    put16(out, top);
    put16(out, right - left + 1);
    put16(out, bottom - top + 1);
    out.push_back(0);

    const int minCodeSize = std::max(2, tableBits(paletteSize));
    out.push_back(uint8_t(minCodeSize));
    std::vector<uint8_t> data;
    data.reserve(out.capacity());
    {
        LzwEncoder lzw(minCodeSize, data);
        if (unchanged) {
            lzw.put(uint8_t(transparent));
        } else {
            // An unchanged pixel may be sent as itself or as transparent. It
            // goes as itself when that continues the run before it, else as
            // transparent; the encoder takes the other when only that one
            // continues its current string.
            int last = -1;
            for (int y = top; y <= bottom; ++y) {
                const size_t row = size_t(y) * size_t(width);
                for (int x = left; x <= right; ++x) {
                    const int v = indices[row + size_t(x)];
                    if (previous && v == previous[row + size_t(x)]) {
                        const int first = v == last ? v : transparent;
                        last = lzw.put(uint8_t(first), first == v ? transparent : v);
                    } else {
                        lzw.put(uint8_t(v));
                        last = v;
                    }
                }
            }
        }
        lzw.finish();
    }
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t n = std::min<size_t>(255, data.size() - at);
        out.push_back(uint8_t(n));
        out.insert(out.end(), data.begin() + ptrdiff_t(at), data.begin() + ptrdiff_t(at + n));
    }
    out.push_back(0);
    return out;
}

} // namespace gif
