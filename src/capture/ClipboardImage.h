#pragma once
// A capture put on the clipboard. On X11 the app, as the clipboard's owner,
// serves the picture to every paste until someone else copies, so it holds
// it all that time: as pixels that is 8 MB for a 1080p screenshot, half of
// what the idle app holds besides. After a few quiet seconds the pixels give
// way to their PNG form, a few hundred kB, which is what pastes ask for.
#include <QImage>

namespace ClipboardImage {

void copy(const QImage &image);

// How long the pixels are kept before the PNG form replaces them.
inline constexpr int compactAfterMs = 5000;

} // namespace ClipboardImage
