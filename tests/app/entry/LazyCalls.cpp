// Calls into libavutil for the lazy-loading probe, kept in a static library
// as the app's own calls are: arguments in integer and vector registers, a
// structure in a register, a variadic call with a double, a seventh argument
// on the stack.
#include "LazyCalls.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/avstring.h>
#include <libavutil/rational.h>
}

#include <string>

std::string lazyCalls()
{
    std::string out;
    out += std::to_string(av_rescale_q(90000, AVRational{1, 90000}, AVRational{1, 1000})) + ' ';
    const AVRational q = av_d2q(0.75, 100);
    out += std::to_string(q.num) + '/' + std::to_string(q.den) + ' ';
    char *text = av_asprintf("%d %.2f %s", 7, 2.5, "x");
    out += std::string(text ? text : "null") + ' ';
    av_free(text);
    uint8_t buffer[64];
    uint8_t *data[4] = {};
    int linesize[4] = {};
    const int size = av_image_fill_arrays(data, linesize, buffer, AV_PIX_FMT_RGBA, 4, 2, 1);
    out += std::to_string(size) + ' ' + std::to_string(linesize[0]) + ' ' + (data[0] == buffer ? "same" : "moved");
    return out;
}
