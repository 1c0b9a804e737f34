#include "devtools/DemoImage.h"

#include "core/StderrLine.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>

QImage makeDemoImage(int width, int height, Appearance appearance)
{
    if (width <= 0 || height <= 0)
        return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    const bool dark = appearance == Appearance::dark;
    const QColor start = dark ? QColor(0x1B, 0x1D, 0x2C) : QColor(0xED, 0xEF, 0xF8);
    const QColor end = dark ? QColor(0x2B, 0x27, 0x41) : QColor(0xF5, 0xF4, 0xFF);

    QPainter p(&image);
    // Rows run from the top here: the gradient starts at the bottom-left
    // corner and ends at the top-right one.
    QLinearGradient gradient(QPointF(0, height), QPointF(width, 0));
    gradient.setColorAt(0, start);
    gradient.setColorAt(1, end);
    p.fillRect(image.rect(), gradient);
    // Blocks measured from the bottom edge, as the picture is described
    // bottom-up: origin (W/4, H/3) and (W/2, H/2), sizes fixed in pixels.
    p.fillRect(QRect(width / 4, height - height / 3 - 160, 300, 160), QColor(224, 185, 90));
    p.fillRect(QRect(width / 2, height - height / 2 - 120, 220, 120), QColor(111, 191, 139));
    p.end();
    return image;
}

void writePNG(const QImage &image, const QString &folder, const QString &name)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (image.isNull() || !writer.write(image)) {
        writeStderrLine(QStringLiteral("png encode failed: ") + name);
        return;
    }
    QFile file(QDir(folder).filePath(name + QStringLiteral(".png")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(data);
}
