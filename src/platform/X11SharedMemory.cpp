#include "platform/X11SharedMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace x11shm {

Support query(xcb_connection_t *c)
{
    Support s;
    xcb_shm_query_version_reply_t *v = xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
    if (!v)
        return s;
    s.present = true;
    s.fd = v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 2);
    s.pixmaps = v->shared_pixmaps && v->pixmap_format == XCB_IMAGE_FORMAT_Z_PIXMAP;
    std::free(v);
    return s;
}

std::optional<MemoryFile> attachMemoryFile(xcb_connection_t *c, size_t bytes, const char *name)
{
    const int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    void *addr =
        ftruncate(fd, off_t(bytes)) == 0 ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (addr == MAP_FAILED) {
        close(fd);
        return std::nullopt;
    }
    const MemoryFile m{xcb_generate_id(c), static_cast<uint8_t *>(addr), bytes};
    // xcb closes the descriptor once it is sent; the server keeps its own.
    xcb_generic_error_t *err = xcb_request_check(c, xcb_shm_attach_fd_checked(c, m.seg, fd, 0));
    if (err) {
        std::free(err);
        munmap(addr, bytes);
        return std::nullopt;
    }
    return m;
}

void primeServerMapping(xcb_connection_t *c, const xcb_screen_t *screen, xcb_shm_seg_t seg, size_t bytes)
{
    // The segment seen as rows of 64 kB; one pixel column of it is put into
    // a small pixmap.
    constexpr size_t rowPixels = 16384;
    const size_t rows = bytes / (rowPixels * 4);
    if (rows == 0 || rows > 0xffff)
        return;
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, 1, uint16_t(rows));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    xcb_shm_put_image(c, pixmap, gc, uint16_t(rowPixels), uint16_t(rows), 0, 0, 1, uint16_t(rows), 0, 0,
                      screen->root_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, seg, 0);
    xcb_free_gc(c, gc);
    xcb_free_pixmap(c, pixmap);
}

} // namespace x11shm
