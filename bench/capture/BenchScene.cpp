#include "BenchScene.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <cmath>

BenchScene::BenchScene(QWidget *parent) : QWidget(parent)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BenchScene::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    QLinearGradient bg(0, 0, w, h);
    bg.setColorAt(0, QColor(0x2b, 0x3a, 0x55));
    bg.setColorAt(1, QColor(0x6a, 0x4c, 0x93));
    p.fillRect(rect(), bg);

    // Two application windows with title bars, sidebars and text.
    const QRect win1(w / 20, h / 14, w * 11 / 20, h * 8 / 10);
    const QRect win2(w * 13 / 20, h / 6, w * 3 / 10, h * 6 / 10);
    for (const QRect &r : {win1, win2}) {
        p.fillRect(r.adjusted(6, 6, 6, 6), QColor(0, 0, 0, 60));
        p.fillRect(r, QColor(0xfa, 0xfa, 0xfa));
        p.fillRect(QRect(r.left(), r.top(), r.width(), 36), QColor(0xe8, 0xe8, 0xec));
        p.fillRect(QRect(r.left(), r.top() + 36, r.width() / 5, r.height() - 36), QColor(0xf0, 0xf2, 0xf5));
    }
    QFont font = p.font();
    const QStringList samples{
        QStringLiteral("The quick brown fox jumps over the lazy dog — 0123456789"),
        QStringLiteral("截图工具：选择区域、标注、复制与保存，支持多显示器"),
        QStringLiteral("void ScreenshotManager::saveAndFinish(CaptureResult result, HistoryKind kind)"),
        QStringLiteral("スクリーンショットを保存しました 한국어 텍스트도 표시됩니다"),
    };
    QRandomGenerator rng(42);
    for (const QRect &r : {win1, win2}) {
        int y = r.top() + 60;
        int line = 0;
        const int x = r.left() + r.width() / 5 + 16;
        while (y < r.bottom() - 10) {
            font.setPixelSize(line % 7 == 0 ? 20 : 14);
            font.setBold(line % 7 == 0);
            p.setFont(font);
            p.setPen(line % 5 == 0 ? QColor(0x1a, 0x5f, 0xb4) : QColor(0x22, 0x22, 0x22));
            p.drawText(x, y, samples[line % samples.size()].left(20 + int(rng.bounded(60))));
            y += font.pixelSize() + 9;
            ++line;
        }
        for (int i = 0; i < 12; ++i) {
            font.setPixelSize(13);
            p.setFont(font);
            p.setPen(QColor(0x55, 0x55, 0x66));
            p.drawText(r.left() + 12, r.top() + 64 + i * 26, QStringLiteral("Item %1 目录").arg(i + 1));
        }
    }
    // A photo-like area: smooth colour fields with fine grain.
    const QRect photo(win1.left() + win1.width() / 2, win1.top() + 80, win1.width() * 2 / 5, win1.height() / 3);
    QImage img(photo.size(), QImage::Format_RGB32);
    for (int yy = 0; yy < img.height(); ++yy) {
        auto *row = reinterpret_cast<quint32 *>(img.scanLine(yy));
        for (int xx = 0; xx < img.width(); ++xx) {
            const double fx = xx / double(img.width());
            const double fy = yy / double(img.height());
            const int grain = int(rng.bounded(12));
            const int r = int(120 + 100 * std::sin(fx * 6.0 + fy * 2.0)) + grain;
            const int g = int(140 + 80 * std::cos(fy * 5.0)) + grain;
            const int b = int(110 + 90 * std::sin((fx + fy) * 4.0)) + grain;
            row[xx] = qRgb(qBound(0, r, 255), qBound(0, g, 255), qBound(0, b, 255));
        }
    }
    p.drawImage(photo.topLeft(), img);
}
