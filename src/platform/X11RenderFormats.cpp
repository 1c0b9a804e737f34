#include "platform/X11RenderFormats.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace x11render {

bool depth24AsHostWords(const xcb_setup_t *setup)
{
    const uint16_t probe = 1;
    const bool hostLittle = *reinterpret_cast<const uint8_t *>(&probe) == 1;
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != hostLittle)
        return false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
        if (f.data->depth == 24)
            return f.data->bits_per_pixel == 32;
    }
    return false;
}

Formats queryFormats(xcb_connection_t *c, xcb_visualid_t visual)
{
    Formats found;
    xcb_render_query_pict_formats_reply_t *formats =
        xcb_render_query_pict_formats_reply(c, xcb_render_query_pict_formats(c), nullptr);
    if (!formats)
        return found;
    for (auto s = xcb_render_query_pict_formats_screens_iterator(formats); s.rem; xcb_render_pictscreen_next(&s)) {
        for (auto d = xcb_render_pictscreen_depths_iterator(s.data); d.rem; xcb_render_pictdepth_next(&d)) {
            for (auto v = xcb_render_pictdepth_visuals_iterator(d.data); v.rem; xcb_render_pictvisual_next(&v)) {
                if (v.data->visual == visual && !found.ofVisual)
                    found.ofVisual = v.data->format;
            }
        }
    }
    for (auto f = xcb_render_query_pict_formats_formats_iterator(formats); f.rem; xcb_render_pictforminfo_next(&f)) {
        const xcb_render_directformat_t &d = f.data->direct;
        if (f.data->type == XCB_RENDER_PICT_TYPE_DIRECT && f.data->depth == 32 && d.alpha_shift == 24
            && d.alpha_mask == 0xff && d.red_shift == 16 && d.red_mask == 0xff && d.green_shift == 8
            && d.green_mask == 0xff && d.blue_shift == 0 && d.blue_mask == 0xff && !found.argb32)
            found.argb32 = f.data->id;
    }
    std::free(formats);
    return found;
}

xcb_render_color_t color(double red, double green, double blue, double alpha)
{
    const auto channel = [alpha](double v) { return uint16_t(std::lround(v * alpha * 0xffff)); };
    return {channel(red), channel(green), channel(blue), uint16_t(std::lround(alpha * 0xffff))};
}

void putRows(xcb_connection_t *c, xcb_drawable_t target, xcb_gcontext_t gc, uint8_t depth, int16_t x, int16_t y,
             uint16_t width, uint16_t height, const uint8_t *rows, size_t stride)
{
    const size_t limit = size_t(xcb_get_maximum_request_length(c)) * 4 - 64;
    const size_t line = size_t(width) * 4;
    // Rows padded past the width go one a request: the server takes rows
    // exactly `width` pixels long.
    const int band = stride == line ? int(std::max<size_t>(1, limit / line)) : 1;
    for (int top = 0; top < height; top += band) {
        const int count = std::min(band, height - top);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, target, gc, width, uint16_t(count), x, int16_t(y + top), 0, depth,
                      uint32_t(line * size_t(count)), rows + size_t(top) * stride);
    }
}

ServerPicture uploadArgb(xcb_connection_t *c, xcb_window_t root, xcb_render_pictformat_t argb32, uint16_t width,
                         uint16_t height, const uint8_t *rows, size_t stride)
{
    ServerPicture up;
    up.pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, 32, up.pixmap, root, width, height);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, up.pixmap, 0, nullptr);
    putRows(c, up.pixmap, gc, 32, 0, 0, width, height, rows, stride);
    xcb_free_gc(c, gc);
    up.picture = xcb_generate_id(c);
    xcb_render_create_picture(c, up.picture, up.pixmap, argb32, 0, nullptr);
    return up;
}

void freePicture(xcb_connection_t *c, const ServerPicture &picture)
{
    xcb_render_free_picture(c, picture.picture);
    xcb_free_pixmap(c, picture.pixmap);
}

} // namespace x11render
