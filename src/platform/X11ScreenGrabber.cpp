#include "platform/X11ScreenGrabber.h"

#include "platform/MemoryRelease.h"

#include <QtEndian>

#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// Free shared-memory segments kept for the next grab. Two cover a still
// capture plus the frame a region stream still holds, without keeping a pile
// of 4K-sized buffers around.
constexpr size_t kPooledSegments = 2;

// Depth-24 servers leave the padding byte of each pixel undefined (Xvfb
// writes 0); our images promise opaque alpha, so set it.
void makeOpaque(uchar *bits, qsizetype pixels)
{
    auto *p = reinterpret_cast<quint32 *>(bits);
    for (qsizetype i = 0; i < pixels; ++i)
        p[i] |= 0xFF000000u;
}

} // namespace

struct Segment {
    xcb_shm_seg_t seg = 0;
    uchar *addr = nullptr;
    size_t size = 0;
};

struct X11ScreenGrabber::Impl : std::enable_shared_from_this<X11ScreenGrabber::Impl> {
    std::mutex mutex;
    xcb_connection_t *c = nullptr;
    xcb_screen_t *screen = nullptr;
    bool shmAvailable = false;
    bool shmAllowed = true;
    bool randr15 = false;
    bool formatOk = false;
    QString formatProblem;
    std::vector<Segment> pool;
    // Cleared when the app lets go of the pool, set again by the next grab: a
    // picture given back in between (one a session still held while the app
    // went idle) is freed at once instead of waiting in the pool unseen.
    bool pooling = true;
    // Segments out with a picture, for sharedPixels().
    std::vector<Segment> leased;

    ~Impl()
    {
        if (!c)
            return;
        for (const Segment &s : pool)
            destroySegment(s);
        xcb_disconnect(c);
    }

    void connect()
    {
        int screenNumber = 0;
        c = xcb_connect(nullptr, &screenNumber);
        if (!c || xcb_connection_has_error(c)) {
            if (c)
                xcb_disconnect(c);
            c = nullptr;
            return;
        }
        const xcb_setup_t *setup = xcb_get_setup(c);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        screen = it.data;

        // The fast paths below assume 32-bit little-endian pixels (BGRX).
        formatOk = false;
        for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
            if (f.data->depth == screen->root_depth)
                formatOk = f.data->bits_per_pixel == 32;
        }
        const bool hostLittle = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
        if (formatOk && (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != hostLittle)
            formatOk = false;
        if (!formatOk)
            formatProblem = QStringLiteral("unsupported X11 pixel format (depth %1)").arg(screen->root_depth);

        xcb_shm_query_version_reply_t *shm = xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
        shmAvailable = shm != nullptr;
        free(shm);

        xcb_randr_query_version_reply_t *rr =
            xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr);
        randr15 = rr && (rr->major_version > 1 || (rr->major_version == 1 && rr->minor_version >= 5));
        free(rr);
    }

    void destroySegment(const Segment &s)
    {
        xcb_shm_detach(c, s.seg);
        xcb_flush(c);
        shmdt(s.addr);
    }

    // Caller holds the mutex.
    std::optional<Segment> takeSegment(size_t bytes)
    {
        auto best = pool.end();
        for (auto it = pool.begin(); it != pool.end(); ++it) {
            if (it->size >= bytes && (best == pool.end() || it->size < best->size))
                best = it;
        }
        // A pooled segment far larger than needed (a 4K buffer for a small
        // stream region) is fine to reuse; memory is already paid for.
        if (best != pool.end()) {
            Segment s = *best;
            pool.erase(best);
            return s;
        }
        const int shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (shmid < 0)
            return std::nullopt;
        void *addr = shmat(shmid, nullptr, 0);
        if (addr == reinterpret_cast<void *>(-1)) {
            shmctl(shmid, IPC_RMID, nullptr);
            return std::nullopt;
        }
        // A fresh segment has no pages yet: the server would fault them in
        // one by one while it writes the grab, and we again while we read it.
        // Made present in one go here, both sides only map pages that exist.
        MemoryRelease::prefault(addr, bytes);
        Segment s;
        s.seg = xcb_generate_id(c);
        s.addr = static_cast<uchar *>(addr);
        s.size = bytes;
        xcb_generic_error_t *err = xcb_request_check(c, xcb_shm_attach_checked(c, s.seg, shmid, 0));
        // Marked for removal now: the kernel frees it once both sides detach,
        // so a crash cannot leak it.
        shmctl(shmid, IPC_RMID, nullptr);
        if (err) {
            free(err);
            shmdt(addr);
            return std::nullopt;
        }
        return s;
    }

    void giveBack(const Segment &s)
    {
        std::lock_guard lock(mutex);
        std::erase_if(leased, [&s](const Segment &l) { return l.seg == s.seg; });
        if (pooling && pool.size() < kPooledSegments)
            pool.push_back(s);
        else
            destroySegment(s);
    }
};

namespace {

struct Lease {
    std::weak_ptr<X11ScreenGrabber::Impl> owner;
    Segment segment;
};

void releaseLease(void *info)
{
    auto *lease = static_cast<Lease *>(info);
    if (auto owner = lease->owner.lock())
        owner->giveBack(lease->segment);
    else
        shmdt(lease->segment.addr);
    delete lease;
}

void freeReply(void *reply)
{
    free(reply);
}

} // namespace

X11ScreenGrabber &X11ScreenGrabber::shared()
{
    // Never destroyed: images handed out may outlive static destruction order.
    static auto *grabber = new X11ScreenGrabber;
    return *grabber;
}

X11ScreenGrabber::X11ScreenGrabber() : d(std::make_shared<Impl>())
{
    d->connect();
}

X11ScreenGrabber::~X11ScreenGrabber() = default;

void X11ScreenGrabber::releasePooledSegments()
{
    std::lock_guard lock(d->mutex);
    for (const Segment &s : d->pool)
        d->destroySegment(s);
    d->pool.clear();
    d->pooling = false;
}

std::optional<X11ScreenGrabber::SharedPixels> X11ScreenGrabber::sharedPixels(const QImage &image) const
{
    if (image.isNull())
        return std::nullopt;
    const uchar *first = image.constBits();
    const size_t bytes = size_t(image.sizeInBytes());
    std::lock_guard lock(d->mutex);
    for (const Segment &s : d->leased) {
        if (first >= s.addr && first + bytes <= s.addr + s.size)
            return SharedPixels{s.seg, quint32(first - s.addr)};
    }
    return std::nullopt;
}

bool X11ScreenGrabber::isConnected() const
{
    return d->c != nullptr;
}

bool X11ScreenGrabber::usesShm() const
{
    std::lock_guard lock(d->mutex);
    return d->shmAvailable && d->shmAllowed;
}

void X11ScreenGrabber::setShmAllowed(bool allowed)
{
    std::lock_guard lock(d->mutex);
    d->shmAllowed = allowed;
}

QRect X11ScreenGrabber::rootGeometry()
{
    if (!d->c)
        return {};
    return QRect(0, 0, d->screen->width_in_pixels, d->screen->height_in_pixels);
}

bool X11ScreenGrabber::probe()
{
    if (!d->c)
        return false;
    return grab(QRect(0, 0, 1, 1)).has_value();
}

QList<X11Display> X11ScreenGrabber::displays()
{
    QList<X11Display> result;
    if (!d->c)
        return result;
    std::lock_guard lock(d->mutex);
    xcb_connection_t *c = d->c;
    const xcb_window_t root = d->screen->root;
    if (d->randr15) {
        xcb_randr_get_monitors_reply_t *reply =
            xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr);
        if (reply) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                const xcb_randr_monitor_info_t *m = it.data;
                X11Display disp;
                disp.geometry = QRect(m->x, m->y, m->width, m->height);
                disp.primary = m->primary;
                const int outputs = xcb_randr_monitor_info_outputs_length(m);
                disp.id = outputs > 0 ? xcb_randr_monitor_info_outputs(m)[0] : m->name;
                xcb_get_atom_name_reply_t *name =
                    xcb_get_atom_name_reply(c, xcb_get_atom_name(c, m->name), nullptr);
                if (name) {
                    disp.name = QString::fromLatin1(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name));
                    free(name);
                }
                if (!disp.geometry.isEmpty())
                    result.append(disp);
            }
            free(reply);
        }
    }
    if (result.isEmpty()) {
        // No RandR 1.5: the whole root is one display, named like Qt names it
        // in that case is unknowable; the root window id serves as identifier.
        X11Display disp;
        disp.id = root;
        disp.geometry = QRect(0, 0, d->screen->width_in_pixels, d->screen->height_in_pixels);
        disp.primary = true;
        result.append(disp);
    }
    std::stable_partition(result.begin(), result.end(), [](const X11Display &x) { return x.primary; });
    return result;
}

std::optional<QImage> X11ScreenGrabber::grab(const QRect &requested, QString *error)
{
    auto fail = [error](const QString &why) -> std::optional<QImage> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!d->c)
        return fail(QStringLiteral("no X11 display"));
    if (!d->formatOk)
        return fail(d->formatProblem);
    const QRect rect = requested.intersected(rootGeometry());
    if (rect.isEmpty())
        return fail(QStringLiteral("rectangle outside the screen"));

    const int w = rect.width();
    const int h = rect.height();
    const size_t bytes = size_t(w) * size_t(h) * 4;
    xcb_connection_t *c = d->c;
    const xcb_window_t root = d->screen->root;

    std::unique_lock lock(d->mutex);
    d->pooling = true;
    if (d->shmAvailable && d->shmAllowed) {
        if (std::optional<Segment> seg = d->takeSegment(bytes)) {
            xcb_generic_error_t *err = nullptr;
            xcb_shm_get_image_reply_t *reply = xcb_shm_get_image_reply(
                c,
                xcb_shm_get_image(c, root, rect.x(), rect.y(), w, h, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, seg->seg, 0),
                &err);
            if (reply) {
                free(reply);
                lock.unlock();
                makeOpaque(seg->addr, qsizetype(w) * h);
                {
                    std::lock_guard relock(d->mutex);
                    d->leased.push_back(*seg);
                }
                auto *lease = new Lease{d, *seg};
                return QImage(seg->addr, w, h, w * 4, QImage::Format_ARGB32_Premultiplied, releaseLease, lease);
            }
            free(err);
            // A server that refuses SHM grabs (remote, or a restricted
            // client) still answers GetImage: stop trying SHM.
            d->destroySegment(*seg);
            d->shmAvailable = false;
        } else {
            d->shmAvailable = false;
        }
    }

    xcb_generic_error_t *err = nullptr;
    xcb_get_image_reply_t *reply = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, rect.x(), rect.y(), w, h, ~0u), &err);
    lock.unlock();
    if (!reply) {
        const int code = err ? err->error_code : 0;
        free(err);
        return fail(QStringLiteral("X11 GetImage failed (error %1)").arg(code));
    }
    if (size_t(xcb_get_image_data_length(reply)) < bytes) {
        free(reply);
        return fail(QStringLiteral("X11 GetImage returned a short image"));
    }
    uchar *data = xcb_get_image_data(reply);
    makeOpaque(data, qsizetype(w) * h);
    // The reply is one malloc block; the image owns it, no copy.
    return QImage(data, w, h, w * 4, QImage::Format_ARGB32_Premultiplied, freeReply, reply);
}

} // namespace platform
