#pragma once
// The tray icon. The panel behind it may be light or dark and the app cannot
// ask which (a tray host embeds the icon without saying), so the glyph is
// drawn light with a dark rim: one of the two always stands out.
#include <QIcon>
#include <QImage>

namespace TrayIcon {

// The icon at `size` logical pixels: the viewfinder at rest, the red record
// dot while a recording runs.
QImage image(bool recording, int size, qreal devicePixelRatio = 1.0);
// Every usual size (16 … 64) of the same picture.
QIcon icon(bool recording);

} // namespace TrayIcon
