#pragma once
// Synthetic "captures" for the self-tests and the snapshot renderer: a
// screen-sized picture that needs no real screen, and a plain PNG writer.
#include <QImage>
#include <QString>

#include "ui/Appearance.h"

// A diagonal gradient (bottom-left to top-right) with a gold 300×160 and a
// green 220×120 block, sized width × height pixels, opaque ARGB32
// premultiplied. The gradient's colours follow `appearance`. A zero or
// negative size gives a null image.
QImage makeDemoImage(int width, int height, Appearance appearance = systemAppearance());

// Writes image as folder/name.png. Says "png encode failed: <name>" on stderr
// when the image cannot be encoded; a failed write is not reported.
void writePNG(const QImage &image, const QString &folder, const QString &name);
