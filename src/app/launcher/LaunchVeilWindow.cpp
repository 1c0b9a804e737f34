#include "app/launcher/LaunchVeilWindow.h"

#include "platform/LaunchVeilPicture.h"

#include <xcb/render.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace launchveil {
namespace {

std::optional<Picture> rememberedPicture()
{
    const std::string path = filePath();
    if (path.empty())
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return parse(bytes);
}

// Depth-24 pixels stored as 32-bit words in our byte order: the picture's
// rows go to the server as they are.
bool sameLayout(const xcb_setup_t *setup, const xcb_screen_t *screen)
{
    const uint16_t probe = 1;
    const bool hostLittle = *reinterpret_cast<const uint8_t *>(&probe) == 1;
    if (screen->root_depth != 24 || (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != hostLittle)
        return false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
        if (f.data->depth == 24)
            return f.data->bits_per_pixel == 32;
    }
    return false;
}

struct Formats {
    xcb_render_pictformat_t window = 0; // of the root's visual
    xcb_render_pictformat_t argb = 0;   // 32-bit premultiplied ARGB, for the hint line
};

Formats renderFormats(xcb_connection_t *c, xcb_visualid_t visual)
{
    Formats found;
    xcb_render_query_pict_formats_reply_t *formats =
        xcb_render_query_pict_formats_reply(c, xcb_render_query_pict_formats(c), nullptr);
    if (!formats)
        return found;
    for (auto s = xcb_render_query_pict_formats_screens_iterator(formats); s.rem; xcb_render_pictscreen_next(&s)) {
        for (auto d = xcb_render_pictscreen_depths_iterator(s.data); d.rem; xcb_render_pictdepth_next(&d)) {
            for (auto v = xcb_render_pictdepth_visuals_iterator(d.data); v.rem; xcb_render_pictvisual_next(&v)) {
                if (v.data->visual == visual && !found.window)
                    found.window = v.data->format;
            }
        }
    }
    for (auto f = xcb_render_query_pict_formats_formats_iterator(formats); f.rem; xcb_render_pictforminfo_next(&f)) {
        const xcb_render_directformat_t &d = f.data->direct;
        if (f.data->type == XCB_RENDER_PICT_TYPE_DIRECT && f.data->depth == 32 && d.alpha_shift == 24
            && d.alpha_mask == 0xff && d.red_shift == 16 && d.red_mask == 0xff && d.green_shift == 8
            && d.green_mask == 0xff && d.blue_shift == 0 && d.blue_mask == 0xff && !found.argb)
            found.argb = f.data->id;
    }
    std::free(formats);
    return found;
}

// The hint line over the veil: its pixels go to a pixmap of their own, and
// are blended over the window as the app's paint blends its text.
void drawPatch(xcb_connection_t *c, const xcb_screen_t *screen, xcb_render_picture_t target,
               xcb_render_pictformat_t argb, const Patch &patch)
{
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, 32, pixmap, screen->root, uint16_t(patch.width), uint16_t(patch.height));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    const size_t limit = size_t(xcb_get_maximum_request_length(c)) * 4 - 64;
    const size_t line = size_t(patch.width) * 4;
    const uint32_t band = uint32_t(std::max<size_t>(1, limit / line));
    for (uint32_t y = 0; y < patch.height; y += band) {
        const uint32_t rows = std::min(band, patch.height - y);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(patch.width), uint16_t(rows), 0,
                      int16_t(y), 0, 32, uint32_t(line * rows),
                      reinterpret_cast<const uint8_t *>(patch.pixels.data() + size_t(y) * patch.width));
    }
    xcb_free_gc(c, gc);
    const xcb_render_picture_t source = xcb_generate_id(c);
    xcb_render_create_picture(c, source, pixmap, argb, 0, nullptr);
    xcb_render_composite(c, XCB_RENDER_PICT_OP_OVER, source, XCB_NONE, target, 0, 0, 0, 0, int16_t(patch.x),
                         int16_t(patch.y), uint16_t(patch.width), uint16_t(patch.height));
    xcb_render_free_picture(c, source);
    xcb_free_pixmap(c, pixmap);
}

} // namespace

std::optional<std::string> showVeil()
{
    const std::optional<Picture> picture = rememberedPicture();
    if (!picture)
        return std::nullopt;
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return std::nullopt;
    }
    const xcb_setup_t *setup = xcb_get_setup(c);
    auto screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t *screen = screens.rem ? screens.data : nullptr;
    const Formats formats = screen && sameLayout(setup, screen) ? renderFormats(c, screen->root_visual) : Formats{};
    if (!formats.window || (!formats.argb && !picture->patches.empty()) || screen->width_in_pixels != picture->rootWidth || screen->height_in_pixels != picture->rootHeight) {
        xcb_disconnect(c);
        return std::nullopt;
    }
    const uint16_t w = screen->width_in_pixels;
    const uint16_t h = screen->height_in_pixels;

    // The screen as it is now, kept on the server: what the capture is of.
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, w, h);
    const xcb_gcontext_t copyGc = xcb_generate_id(c);
    const uint32_t inferiors = XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS;
    xcb_create_gc(c, copyGc, pixmap, XCB_GC_SUBWINDOW_MODE, &inferiors);
    xcb_copy_area(c, screen->root, pixmap, copyGc, 0, 0, 0, 0, w, h);
    xcb_free_gc(c, copyGc);

    // Over every window, never managed or focused, showing that copy; input
    // goes nowhere until the app's overlay is up over it.
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {pixmap, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, w, h, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
    static const char name[] = "quorvel-launch-veil";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof name - 1, name);
    xcb_map_window(c, window);

    const xcb_render_picture_t target = xcb_generate_id(c);
    xcb_render_create_picture(c, target, window, formats.window, 0, nullptr);
    const xcb_render_color_t veil{picture->veil[0], picture->veil[1], picture->veil[2], picture->veil[3]};
    const xcb_rectangle_t all{0, 0, w, h};
    xcb_render_fill_rectangles(c, XCB_RENDER_PICT_OP_OVER, target, veil, 1, &all);
    for (const Patch &patch : picture->patches)
        drawPatch(c, screen, target, formats.argb, patch);
    xcb_render_free_picture(c, target);
    if (xcb_flush(c) <= 0) {
        xcb_disconnect(c);
        return std::nullopt;
    }
    // The app inherits the connection: the window and pixmap live as long
    // as it keeps it open, and go with it if it ends early.
    const int fd = xcb_get_file_descriptor(c);
    const int flags = fcntl(fd, F_GETFD);
    if (flags < 0 || fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC) < 0) {
        xcb_disconnect(c);
        return std::nullopt;
    }
    return std::to_string(fd) + ":" + std::to_string(pixmap) + ":" + std::to_string(window);
}

} // namespace launchveil
