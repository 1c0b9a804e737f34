#include "ScrollFrames.h"

#include <QPainter>

#include <cstring>

namespace scrolltest {

QImage makePage(int width, int height, std::uint32_t seed)
{
    QImage page(width, height, QImage::Format_RGB32);
    std::uint32_t state = seed * 2654435761u + 12345u;
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(page.scanLine(y));
        for (int x = 0; x < width; x += 8) {
            state = state * 1664525u + 1013904223u;
            const int g = int((state >> 24) & 0xFF);
            for (int i = x; i < std::min(width, x + 8); ++i)
                row[i] = qRgb(g, g, g);
        }
    }
    return page;
}

QImage makeTerminalPage(int width, int lines, int lineHeight, std::uint32_t seed)
{
    QImage page(width, lines * lineHeight, QImage::Format_RGB32);
    page.fill(qRgb(255, 255, 255));
    std::uint32_t state = seed * 2654435761u + 7u;
    auto next = [&] { return state = state * 1664525u + 1013904223u; };
    for (int line = 0; line < lines; ++line) {
        const int cells = next() % 5 == 0 ? 0 : int((next() >> 8) % std::uint32_t(width / 8));
        for (int c = 0; c < cells; ++c) {
            const std::uint32_t glyph = next();
            if (glyph % 6 == 0)
                continue;  // a space
            for (int gy = 3; gy < lineHeight - 3; ++gy)
                for (int gx = 1; gx < 7; ++gx)
                    if ((((glyph >> ((gy * 7 + gx) % 31)) & 1) != 0) != ((gy + gx + c) % 3 == 0))
                        page.setPixel(c * 8 + gx, line * lineHeight + gy, qRgb(30, 30, 30));
        }
    }
    return page;
}

QImage frameAt(const QImage &page, int offset, int frameHeight, int footerRows)
{
    QImage frame(page.width(), frameHeight, QImage::Format_RGB32);
    const int body = frameHeight - footerRows;
    for (int y = 0; y < body; ++y)
        std::memcpy(frame.scanLine(y), page.constScanLine(offset + y), std::size_t(page.width()) * 4);
    if (footerRows > 0) {
        QPainter p(&frame);
        p.fillRect(0, body, page.width(), footerRows, QColor(120, 120, 120));
        p.fillRect(8, body + 4, page.width() / 2, footerRows - 8, QColor(40, 40, 40));
    }
    return frame;
}

bool sameRows(const QImage &image, int from, int to, const QImage &other, int otherFrom)
{
    const QImage a = image.convertToFormat(QImage::Format_RGB32);
    const QImage b = other.convertToFormat(QImage::Format_RGB32);
    if (a.width() != b.width() || to > a.height() || otherFrom + (to - from) > b.height())
        return false;
    for (int y = from; y < to; ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(otherFrom + y - from), std::size_t(a.width()) * 4) != 0)
            return false;
    return true;
}

} // namespace scrolltest
