#include "recording/BgraToYuv.h"

#include <vector>

namespace {

inline uchar lumaOf(int r, int g, int b)
{
    return uchar(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}

// Sums of four pixels: the factor 4 goes into the shift.
inline uchar blueDifference(int r, int g, int b)
{
    return uchar(((-38 * r - 74 * g + 112 * b + 512) >> 10) + 128);
}
inline uchar redDifference(int r, int g, int b)
{
    return uchar(((112 * r - 94 * g - 18 * b + 512) >> 10) + 128);
}

// Two full rows, an even number of columns: no bounds checks in the loop.
void rowPair(const uchar *__restrict top, const uchar *__restrict bottom, int pairs, uchar *__restrict yTop,
             uchar *__restrict yBottom, uchar *__restrict u, uchar *__restrict v)
{
    for (int i = 0; i < pairs; ++i) {
        const uchar *a = top + 8 * i;
        const uchar *c = bottom + 8 * i;
        yTop[2 * i] = lumaOf(a[2], a[1], a[0]);
        yTop[2 * i + 1] = lumaOf(a[6], a[5], a[4]);
        yBottom[2 * i] = lumaOf(c[2], c[1], c[0]);
        yBottom[2 * i + 1] = lumaOf(c[6], c[5], c[4]);
        const int r = a[2] + a[6] + c[2] + c[6];
        const int g = a[1] + a[5] + c[1] + c[5];
        const int b = a[0] + a[4] + c[0] + c[4];
        u[i] = blueDifference(r, g, b);
        v[i] = redDifference(r, g, b);
    }
}

} // namespace

void convertBgraToYuv420(const uchar *bgra, int stride, int width, int height, const YuvPlanes &out, int rowBegin,
                         int rowEnd)
{
    rowEnd = qMin(rowEnd, height);
    const int pairs = width / 2;
    for (int y = rowBegin; y < rowEnd; y += 2) {
        const uchar *top = bgra + qsizetype(y) * stride;
        // An odd last row pairs with itself; its second luma row goes nowhere.
        const bool pair = y + 1 < height;
        const uchar *bottom = pair ? top + stride : top;
        uchar *yTop = out.y + qsizetype(y) * out.yStride;
        std::vector<uchar> spare;
        if (!pair)
            spare.resize(size_t(width));
        uchar *yBottom = pair ? yTop + out.yStride : spare.data();
        uchar *u = out.u + qsizetype(y / 2) * out.uStride;
        uchar *v = out.v + qsizetype(y / 2) * out.vStride;
        rowPair(top, bottom, pairs, yTop, yBottom, u, v);
        if (width % 2) {
            const uchar *a = top + 4 * (width - 1);
            const uchar *c = bottom + 4 * (width - 1);
            yTop[width - 1] = lumaOf(a[2], a[1], a[0]);
            yBottom[width - 1] = lumaOf(c[2], c[1], c[0]);
            u[pairs] = blueDifference(2 * (a[2] + c[2]), 2 * (a[1] + c[1]), 2 * (a[0] + c[0]));
            v[pairs] = redDifference(2 * (a[2] + c[2]), 2 * (a[1] + c[1]), 2 * (a[0] + c[0]));
        }
    }
}
