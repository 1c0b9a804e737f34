#include "BenchPage.h"

#include <QPainter>

QImage makeBenchPage(int width, int height)
{
    QImage page(width, height, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    quint32 state = 12345;
    auto next = [&state](int n) {
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % quint32(n));
    };
    for (int y = 12, line = 0; y + 16 < height; y += 24, ++line) {
        if (line % 17 == 0) {
            p.fillRect(0, y - 6, width, 22, QColor(230, 236, 250));
            p.fillRect(24, y, width / 3, 12, QColor(40, 60, 120));
            continue;
        }
        int x = 24;
        while (x < width - 40) {
            const int w = 12 + next(90);
            p.fillRect(x, y, std::min(w, width - 40 - x), 12, QColor(50 + next(60), 50 + next(60), 60 + next(60)));
            x += w + 8 + next(6);
        }
    }
    return page;
}
