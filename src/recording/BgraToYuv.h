#pragma once
// BGRA pixels to planar YUV 4:2:0 (BT.601, limited range, as swscale does by
// default) without scaling: the recorder's common case, where the general
// scaler's unscaled path costs several times more.
#include <QtGlobal>

struct YuvPlanes {
    uchar *y, *u, *v;
    int yStride, uStride, vStride;
};

// Converts rows [rowBegin, rowEnd) of a width × height image; rowBegin must be
// even. Chroma of each 2 × 2 block comes from the block's average colour.
void convertBgraToYuv420(const uchar *bgra, int stride, int width, int height, const YuvPlanes &out, int rowBegin,
                         int rowEnd);
