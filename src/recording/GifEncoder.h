#pragma once
// The bytes of a looping GIF89a: the file's head, one block per frame and the
// trailer. Frames are palette indices; each frame block is made on its own
// (so frames can be encoded on several threads) and holds only the rectangle
// that changed since the frame before, where pixels that did not change may be
// transparent (the frame before shows through: frames are never disposed).
#include <QRgb>
#include <QSize>

#include <cstdint>
#include <vector>

namespace gif {

// The index that stands for "unchanged": the first one after the palette.
inline int transparentIndex(int paletteSize) { return paletteSize; }

// Header, screen descriptor, the global colour table (the palette of at most
// 255 colours and the transparent slot) and the "loop forever" extension.
std::vector<uint8_t> fileHead(QSize size, const std::vector<QRgb> &palette);

// One frame: `indices` holds size.width() × size.height() palette indices;
// `previous` the frame shown before it (null for the first). Shown for
// `delayCs` centiseconds.
std::vector<uint8_t> frameBlock(const uint8_t *indices, const uint8_t *previous, QSize size, int paletteSize,
                                int delayCs);

inline constexpr uint8_t trailer = 0x3B;

} // namespace gif
