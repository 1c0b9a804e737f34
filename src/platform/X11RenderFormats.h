#pragma once
// What the X server's pixels look like, and how whole pictures get there, for
// the code that hands it pictures (the overlay's server-drawn first frame,
// the held screen's look, the launcher's veil).
// Plain C++ over xcb: the launcher links neither Qt nor our libraries.
#include <xcb/render.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>

namespace x11render {

// Whether depth-24 pixels are stored as 32-bit words in our byte order, so
// rows of 0xAARRGGBB words go to the server as they are.
bool depth24AsHostWords(const xcb_setup_t *setup);

// The RENDER picture formats we draw with; 0 where the server has none.
struct Formats {
    xcb_render_pictformat_t ofVisual = 0; // of the given visual
    xcb_render_pictformat_t argb32 = 0;   // 32-bit premultiplied ARGB
};
// One round trip; the server's list never changes for a connection.
Formats queryFormats(xcb_connection_t *c, xcb_visualid_t visual);

// A colour as RENDER takes it: premultiplied, 16 bits a channel, from
// straight channels in [0, 1].
xcb_render_color_t color(double red, double green, double blue, double alpha);

// Sends rows of 32-bit pixels to a drawable at (x, y), in bands of rows, as
// one request may not exceed the server's limit. `stride` is the distance
// between rows in bytes.
void putRows(xcb_connection_t *c, xcb_drawable_t target, xcb_gcontext_t gc, uint8_t depth, int16_t x, int16_t y,
             uint16_t width, uint16_t height, const uint8_t *rows, size_t stride);

// A picture kept on the server: premultiplied 0xAARRGGBB rows in a depth-32
// pixmap of its own, to blend over windows as often as needed.
struct ServerPicture {
    xcb_pixmap_t pixmap = 0;
    xcb_render_picture_t picture = 0;
};
ServerPicture uploadArgb(xcb_connection_t *c, xcb_window_t root, xcb_render_pictformat_t argb32, uint16_t width,
                         uint16_t height, const uint8_t *rows, size_t stride);
void freePicture(xcb_connection_t *c, const ServerPicture &picture);

} // namespace x11render
