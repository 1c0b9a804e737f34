// The long scrollable window of the end-to-end scroll tests, in a process of
// its own: rows 40 px high in the colours of ScrollRows.h, labelled
// "ROW iii", 120 px per wheel notch unless the second argument gives another
// amount (Qt keeps it within a viewport's height). Prints "READY x y w h" (the viewport in
// global coordinates) once the window manager has placed it.
#include "ScrollRows.h"

#include <QApplication>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int rowHeight = 40;

class Rows : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(16);
        p.setFont(font);
        const int first = event->rect().top() / rowHeight;
        const int last = event->rect().bottom() / rowHeight;
        for (int i = first; i <= last; ++i) {
            p.fillRect(0, i * rowHeight, width(), rowHeight, scrollrows::rowColour(i));
            // A few dark marks unique to the row, as a real page has: rows
            // that differ only in their label would look alike to a stitcher.
            std::uint32_t state = std::uint32_t(i) * 2654435761u + 1u;
            for (int k = 0; k < 6; ++k) {
                state = state * 1664525u + 1013904223u;
                const int x = 240 + int((state >> 8) % 300u);
                const int y = i * rowHeight + 6 + int((state >> 20) % std::uint32_t(rowHeight - 18));
                p.fillRect(x, y, 8 + int(state % 24u), 6, QColor(40, 40, 60));
            }
            p.setPen(Qt::black);
            p.drawText(QRect(16, i * rowHeight, 200, rowHeight), Qt::AlignVCenter,
                       QStringLiteral("ROW %1").arg(i, 3, 10, QLatin1Char('0')));
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 60;
    QScrollArea area;
    area.setWindowTitle(QStringLiteral("Scroll Target"));
    area.setFrameShape(QFrame::NoFrame);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new Rows;
    content->resize(640, rows * rowHeight);
    area.setWidget(content);
    // A notch scrolls three single steps.
    const int notch = argc > 2 ? std::atoi(argv[2]) : 3 * rowHeight;
    area.verticalScrollBar()->setSingleStep(std::max(1, notch / 3));
    area.resize(640, 720);
    area.move(200, 120);
    area.show();
    QTimer::singleShot(1200, &area, [&area] {
        const QPoint at = area.viewport()->mapToGlobal(QPoint(0, 0));
        std::printf("READY %d %d %d %d\n", at.x(), at.y(), area.viewport()->width(), area.viewport()->height());
        std::fflush(stdout);
    });
    return app.exec();
}
