#include "capture/PngEncoder.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace PngEncoder {

namespace {

constexpr int kMinRowsPerStrip = 32;

void appendBE32(QByteArray &out, quint32 v)
{
    const quint32 be = qToBigEndian(v);
    out.append(reinterpret_cast<const char *>(&be), 4);
}

// One chunk: length, type, data, CRC of type and data.
void appendChunk(QByteArray &out, const char type[4], const QByteArray &data)
{
    appendBE32(out, quint32(data.size()));
    uLong crc = crc32(0, reinterpret_cast<const Bytef *>(type), 4);
    crc = crc32(crc, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size()));
    out.append(type, 4);
    out.append(data);
    appendBE32(out, quint32(crc));
}

// Converts one image row to PNG samples (RGB or RGBA bytes).
void rowSamples(const QImage &image, int y, bool alpha, uchar *out)
{
    const auto *px = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    const int w = image.width();
    if (alpha) {
        for (int x = 0; x < w; ++x) {
            const QRgb p = px[x];
            out[0] = uchar(qRed(p));
            out[1] = uchar(qGreen(p));
            out[2] = uchar(qBlue(p));
            out[3] = uchar(qAlpha(p));
            out += 4;
        }
    } else {
        for (int x = 0; x < w; ++x) {
            const QRgb p = px[x];
            out[0] = uchar(qRed(p));
            out[1] = uchar(qGreen(p));
            out[2] = uchar(qBlue(p));
            out += 3;
        }
    }
}

// Filters one row: Sub or Up, whichever leaves the smaller sum of absolute
// values (the usual heuristic; both are cheap and suit screen content).
void filterRow(const uchar *cur, const uchar *prev, int bytes, int bpp, uchar *out, std::vector<uchar> &up)
{
    // out[0] is the filter type; out + 1 the filtered bytes.
    uchar *sub = out + 1;
    long sumSub = 0, sumUp = 0;
    for (int i = 0; i < bytes; ++i) {
        const uchar s = uchar(cur[i] - (i >= bpp ? cur[i - bpp] : 0));
        const uchar u = uchar(cur[i] - (prev ? prev[i] : 0));
        sub[i] = s;
        up[size_t(i)] = u;
        sumSub += s < 128 ? s : 256 - s;
        sumUp += u < 128 ? u : 256 - u;
    }
    if (prev && sumUp < sumSub) {
        out[0] = 2;
        std::memcpy(out + 1, up.data(), size_t(bytes));
    } else {
        out[0] = 1;
    }
}

struct Strip {
    int firstRow = 0;
    int rows = 0;
    QByteArray compressed;
    uLong adler = 1;
    qint64 rawLength = 0;
    bool ok = false;
};

void encodeStrip(const QImage &image, bool alpha, int level, bool last, Strip &strip)
{
    const int bpp = alpha ? 4 : 3;
    const int bytes = image.width() * bpp;
    const qint64 stride = qint64(bytes) + 1;
    std::vector<uchar> raw(static_cast<size_t>(stride * strip.rows));
    std::vector<uchar> cur(static_cast<size_t>(bytes));
    std::vector<uchar> prev(static_cast<size_t>(bytes));
    std::vector<uchar> scratch(static_cast<size_t>(bytes));
    bool havePrev = false;
    if (strip.firstRow > 0) {
        rowSamples(image, strip.firstRow - 1, alpha, prev.data());
        havePrev = true;
    }
    for (int r = 0; r < strip.rows; ++r) {
        rowSamples(image, strip.firstRow + r, alpha, cur.data());
        filterRow(cur.data(), havePrev ? prev.data() : nullptr, bytes, bpp, raw.data() + stride * r, scratch);
        std::swap(cur, prev);
        havePrev = true;
    }
    strip.rawLength = qint64(raw.size());
    strip.adler = adler32(1L, raw.data(), uInt(raw.size()));

    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    strip.compressed.resize(qsizetype(deflateBound(&z, uLong(raw.size())) + 16));
    z.next_in = raw.data();
    z.avail_in = uInt(raw.size());
    z.next_out = reinterpret_cast<Bytef *>(strip.compressed.data());
    z.avail_out = uInt(strip.compressed.size());
    // A sync flush ends the strip on a byte boundary, so the next strip's
    // blocks can follow it directly in one stream.
    const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    strip.ok = last ? rc == Z_STREAM_END : rc == Z_OK;
    strip.compressed.resize(qsizetype(z.total_out));
    deflateEnd(&z);
}

bool isOpaque(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return true;
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) != 255)
                return false;
        }
    }
    return true;
}

} // namespace

std::optional<QByteArray> encode(const QImage &input, int zlibLevel, int threads)
{
    if (input.isNull())
        return std::nullopt;
    QImage image = input;
    const bool alpha = !isOpaque(image);
    if (alpha) {
        if (image.format() != QImage::Format_ARGB32)
            image = image.convertToFormat(QImage::Format_ARGB32);
    } else if (image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_ARGB32) {
        // Opaque pixels read the same in every 32-bit RGB format: no copy.
    } else if (image.format() != QImage::Format_RGB32) {
        image = image.convertToFormat(QImage::Format_RGB32);
    }

    const int h = image.height();
    int n = threads > 0 ? threads : int(std::max(1u, std::thread::hardware_concurrency()));
    n = std::clamp(std::min(n, h / kMinRowsPerStrip), 1, 32);
    std::vector<Strip> strips(static_cast<size_t>(n));
    const int per = (h + n - 1) / n;
    int row = 0;
    for (Strip &s : strips) {
        s.firstRow = row;
        s.rows = std::min(per, h - row);
        row += s.rows;
    }
    strips.erase(std::remove_if(strips.begin(), strips.end(), [](const Strip &s) { return s.rows <= 0; }),
                 strips.end());

    std::vector<std::thread> workers;
    for (size_t i = 1; i < strips.size(); ++i)
        workers.emplace_back(encodeStrip, std::cref(image), alpha, zlibLevel, i + 1 == strips.size(),
                             std::ref(strips[i]));
    encodeStrip(image, alpha, zlibLevel, strips.size() == 1, strips[0]);
    for (std::thread &t : workers)
        t.join();
    if (!std::all_of(strips.begin(), strips.end(), [](const Strip &s) { return s.ok; }))
        return std::nullopt;

    QByteArray out;
    qsizetype total = 64;
    for (const Strip &s : strips)
        total += s.compressed.size() + 12;
    out.reserve(total);
    out.append("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr;
    appendBE32(ihdr, quint32(image.width()));
    appendBE32(ihdr, quint32(h));
    ihdr.append(char(8));               // bit depth
    ihdr.append(char(alpha ? 6 : 2));   // RGBA or RGB
    ihdr.append(char(0));               // deflate
    ihdr.append(char(0));               // adaptive filtering
    ihdr.append(char(0));               // no interlace
    appendChunk(out, "IHDR", ihdr);

    uLong adler = 1;
    for (size_t i = 0; i < strips.size(); ++i) {
        QByteArray data;
        if (i == 0) {
            data.append(char(0x78));    // zlib header: deflate, 32K window
            data.append(char(0x01));    // fastest-level flag, check bits
        }
        data.append(strips[i].compressed);
        adler = i == 0 ? strips[i].adler : adler32_combine(adler, strips[i].adler, z_off_t(strips[i].rawLength));
        appendChunk(out, "IDAT", data);
    }
    QByteArray tail;
    appendBE32(tail, quint32(adler));
    appendChunk(out, "IDAT", tail);
    appendChunk(out, "IEND", QByteArray());
    return out;
}

} // namespace PngEncoder
