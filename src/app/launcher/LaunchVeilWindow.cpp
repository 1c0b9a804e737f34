#include "app/launcher/LaunchVeilWindow.h"

#include "platform/LaunchVeilPicture.h"
#include "platform/FreshMemory.h"
#include "platform/X11RenderFormats.h"
#include "platform/X11SharedMemory.h"

#include <xcb/render.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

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
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    // A hint line for a few displays is tens of kilobytes: anything near
    // this is no picture of ours, and is not read.
    constexpr std::streamoff largest = 32 << 20;
    if (!file || file.tellg() > largest)
        return std::nullopt;
    file.seekg(0);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return parse(bytes);
}

// The hint line over the veil: its pixels go to a pixmap of their own, and
// are blended over the window as the app's paint blends its text.
void drawPatch(xcb_connection_t *c, const xcb_screen_t *screen, xcb_render_picture_t target,
               xcb_render_pictformat_t argb, const Patch &patch)
{
    const x11render::ServerPicture source =
        x11render::uploadArgb(c, screen->root, argb, uint16_t(patch.width), uint16_t(patch.height),
                              reinterpret_cast<const uint8_t *>(patch.pixels.data()), size_t(patch.width) * 4);
    xcb_render_composite(c, XCB_RENDER_PICT_OP_OVER, source.picture, XCB_NONE, target, 0, 0, 0, 0, int16_t(patch.x),
                         int16_t(patch.y), uint16_t(patch.width), uint16_t(patch.height));
    x11render::freePicture(c, source);
}

// A pixmap the size of the screen, for the frozen copy. The server's own
// memory for it is fresh at a cold start, and it faults that in page by page
// on its one thread as the copy lands (about 100 ms for a 4K display). Over a
// memory file of ours, the pages are made present beforehand on a few
// threads here, and the server's mapping of them set up sixteen pages a
// fault: the copy then takes a half to two thirds of that. The file lives
// on in the server, with the pixmap, after this process becomes the app.
xcb_pixmap_t screenSizedPixmap(xcb_connection_t *c, const xcb_screen_t *screen)
{
    const uint16_t w = screen->width_in_pixels;
    const uint16_t h = screen->height_in_pixels;
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    const x11shm::Support shm = x11shm::query(c);
    if (shm.fd && shm.pixmaps) {
        const size_t bytes = size_t(w) * h * 4;
        if (const std::optional<x11shm::MemoryFile> memory = x11shm::attachMemoryFile(c, bytes, "quorvel-launch-veil")) {
            FreshMemory::prefault(memory->addr, memory->size);
            x11shm::primeServerMapping(c, screen, memory->seg, memory->size);
            xcb_generic_error_t *err = xcb_request_check(
                c, xcb_shm_create_pixmap_checked(c, pixmap, screen->root, w, h, screen->root_depth, memory->seg, 0));
            // Ours is not needed: the server keeps its own mapping.
            munmap(memory->addr, memory->size);
            if (!err)
                return pixmap;
            // Refused after all: a pixmap of the server's own.
            std::free(err);
            xcb_shm_detach(c, memory->seg);
        }
    }
    xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, w, h);
    return pixmap;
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
    const x11render::Formats formats = screen && screen->root_depth == 24 && x11render::depth24AsHostWords(setup)
                                           ? x11render::queryFormats(c, screen->root_visual)
                                           : x11render::Formats{};
    if (!formats.ofVisual || (!formats.argb32 && !picture->patches.empty()) || screen->width_in_pixels != picture->rootWidth || screen->height_in_pixels != picture->rootHeight) {
        xcb_disconnect(c);
        return std::nullopt;
    }
    const uint16_t w = screen->width_in_pixels;
    const uint16_t h = screen->height_in_pixels;

    // The screen as it is now, kept on the server: what the capture is of.
    const xcb_pixmap_t pixmap = screenSizedPixmap(c, screen);
    const xcb_gcontext_t copyGc = xcb_generate_id(c);
    const uint32_t inferiors = XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS;
    xcb_create_gc(c, copyGc, pixmap, XCB_GC_SUBWINDOW_MODE, &inferiors);
    xcb_copy_area(c, screen->root, pixmap, copyGc, 0, 0, 0, 0, w, h);

    // Over every window, never managed or focused, showing that copy; input
    // goes nowhere until the app's overlay is up over it. The copy is drawn
    // into it rather than made its background: the server keeps the last
    // background it painted from a pixmap referenced, and with it the whole
    // screen-sized pixmap, long after this connection closed.
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, w, h, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
    static const char name[] = "quorvel-launch-veil";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof name - 1, name);
    xcb_map_window(c, window);
    xcb_copy_area(c, pixmap, window, copyGc, 0, 0, 0, 0, w, h);
    xcb_free_gc(c, copyGc);

    const xcb_render_picture_t target = xcb_generate_id(c);
    xcb_render_create_picture(c, target, window, formats.ofVisual, 0, nullptr);
    const xcb_render_color_t veil{picture->veil[0], picture->veil[1], picture->veil[2], picture->veil[3]};
    const xcb_rectangle_t all{0, 0, w, h};
    xcb_render_fill_rectangles(c, XCB_RENDER_PICT_OP_OVER, target, veil, 1, &all);
    for (const Patch &patch : picture->patches)
        drawPatch(c, screen, target, formats.argb32, patch);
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
    return std::to_string(fd) + ":" + std::to_string(pixmap);
}

} // namespace launchveil
