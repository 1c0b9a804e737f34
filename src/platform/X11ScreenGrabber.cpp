#include "platform/X11ScreenGrabber.h"

#include "platform/LaunchVeil.h"
#include "platform/FreshMemory.h"
#include "platform/X11Connection.h"
#include "platform/X11SharedMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTimer>
#include <QtEndian>

#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// Where a grab's time goes (new buffers, the server's copy, the alpha pass):
// QT_LOGGING_RULES="com.quorvel.Quorvel.grab.debug=true".
Q_LOGGING_CATEGORY(lcGrab, "com.quorvel.Quorvel.grab", QtWarningMsg)

namespace platform {

namespace {

// Free shared-memory segments kept for the next grab. Two cover a still
// capture plus the frame a region stream still holds, without keeping a pile
// of 4K-sized buffers around.
constexpr size_t kPooledSegments = 2;
// Grabs smaller than a page go over the socket.
constexpr size_t kSmallestSharedGrab = 4096;
// A display-sized grab with no shared buffer ready comes over the socket, in
// strips of at most this size, a few of them in flight at once. Under the
// 128 kB from which an allocator maps blocks of their own: each strip then
// reuses the same warm heap block on both sides, where larger ones cost the
// server fresh pages for every strip (four times slower in all).
constexpr size_t kStripGrabMinimum = 4u << 20;
constexpr size_t kStripBytes = 120 * 1024;
constexpr int kStripsInFlight = 8;
// A held screen goes by itself after this long, should its release never come.
constexpr int kHoldLimitMs = 5000;

void makeOpaqueSlice(quint32 *p, qsizetype pixels)
{
    for (qsizetype i = 0; i < pixels; ++i)
        p[i] |= 0xFF000000u;
}

// Depth-24 servers leave the padding byte of each pixel undefined (Xvfb
// writes 0); our images promise opaque alpha, so set it. This pass is our
// first touch of a fresh buffer's pages, a fault (or on a virtual machine
// a trap to the host) for each even when the kernel has them present: on a
// display-sized picture a few threads share it, which takes a fresh 4K
// buffer from about 60 ms to about 20.
void makeOpaque(uchar *bits, qsizetype pixels)
{
    auto *p = reinterpret_cast<quint32 *>(bits);
    constexpr qsizetype sliceMinimum = qsizetype(2) << 20; // pixels: 8 MB
    const qsizetype threads = std::clamp<qsizetype>(pixels / sliceMinimum + 1, 1, 4);
    if (threads == 1) {
        makeOpaqueSlice(p, pixels);
        return;
    }
    // Slices on page boundaries, so no two threads touch one page.
    constexpr qsizetype pagePixels = 1024;
    const qsizetype slice = (pixels / threads + pagePixels - 1) / pagePixels * pagePixels;
    std::vector<std::thread> helpers;
    for (qsizetype from = slice; from < pixels; from += slice)
        helpers.emplace_back(makeOpaqueSlice, p + from, std::min(slice, pixels - from));
    makeOpaqueSlice(p, std::min(slice, pixels));
    for (std::thread &t : helpers)
        t.join();
}

// Memory of our own for a picture read over the socket, in huge pages where
// the kernel has them. Memory the app gave back a while ago may have gone
// back to a virtual machine's host, which then pays for each page again on
// first touch: a few threads make the pages present meanwhile, while the
// grab's strips arrive.
struct HugeBuffer {
    FreshMemory::HugeMapping memory;
    std::thread populating;

    static HugeBuffer *make(size_t bytes)
    {
        FreshMemory::HugeMapping memory = FreshMemory::mapHuge(bytes);
        if (!memory.bits)
            return nullptr;
        auto *b = new HugeBuffer{memory, {}};
        b->populating = std::thread(&FreshMemory::prefault, memory.bits, memory.size);
        return b;
    }

    uchar *bits() const { return memory.bits; }

    void waitUntilPresent()
    {
        if (populating.joinable())
            populating.join();
    }

    static void release(void *info)
    {
        auto *b = static_cast<HugeBuffer *>(info);
        b->waitUntilPresent();
        FreshMemory::unmapHuge(b->memory);
        delete b;
    }
};

void copyOpaque(quint32 *to, const quint32 *from, qsizetype pixels)
{
    for (qsizetype i = 0; i < pixels; ++i)
        to[i] = from[i] | 0xFF000000u;
}

} // namespace

struct Segment {
    xcb_shm_seg_t seg = 0;
    uchar *addr = nullptr;
    size_t size = 0;
    bool memfd = false; // mapped from a memory file (else System V shared memory)
};

namespace {

void unmapSegment(const Segment &s)
{
    if (s.memfd)
        munmap(s.addr, s.size);
    else
        shmdt(s.addr);
}

} // namespace

struct X11ScreenGrabber::Impl : std::enable_shared_from_this<X11ScreenGrabber::Impl> {
    std::mutex mutex;
    xcb_connection_t *c = nullptr;
    xcb_screen_t *screen = nullptr;
    bool shmAvailable = false;
    bool shmFd = false; // the server takes segments as file descriptors (MIT-SHM 1.2)
    bool shmAllowed = true;
    bool randr15 = false;
    bool formatOk = false;
    QString formatProblem;
    std::vector<Segment> pool;
    // Cleared when the app lets go of the pool, set again by the next grab: a
    // picture given back in between (one a session still held while the app
    // went idle) is freed at once instead of waiting in the pool unseen,
    // unless it fits in what the app chose to keep while idle.
    bool pooling = true;
    size_t idleKeepBytes = 0;
    // Segments out with a picture, for sharedPixels().
    std::vector<Segment> leased;
    std::unique_ptr<X11ScreenHold> hold;
    quint64 holdGeneration = 0;

    ~Impl()
    {
        if (!c)
            return;
        hold.reset();
        for (const Segment &s : pool)
            destroySegment(s);
        xcb_disconnect(c);
    }

    void connect()
    {
        c = openOwnXcbConnection(&screen);
        if (!c)
            return;
        const xcb_setup_t *setup = xcb_get_setup(c);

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

        const x11shm::Support shm = x11shm::query(c);
        shmAvailable = shm.present;
        shmFd = shm.fd;

        xcb_randr_query_version_reply_t *rr =
            xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr);
        randr15 = rr && (rr->major_version > 1 || (rr->major_version == 1 && rr->minor_version >= 5));
        free(rr);
        hold = std::make_unique<X11ScreenHold>(c, screen);
    }

    // The part of `requested` we can read (clipped to the root); empty with
    // the reason when none.
    QRect readable(const QRect &requested, QString *why) const
    {
        if (!c) {
            *why = QStringLiteral("no X11 display");
            return {};
        }
        if (!formatOk) {
            *why = formatProblem;
            return {};
        }
        const QRect rect = requested.intersected(QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels));
        if (rect.isEmpty())
            *why = QStringLiteral("rectangle outside the screen");
        return rect;
    }

    void destroySegment(const Segment &s)
    {
        xcb_shm_detach(c, s.seg);
        xcb_flush(c);
        unmapSegment(s);
    }

    // Caller holds the mutex.
    bool hasPooled(size_t bytes) const
    {
        return std::any_of(pool.begin(), pool.end(), [bytes](const Segment &s) { return s.size >= bytes; });
    }

    // `rect` of `source` over the socket, in strips, into a buffer of our
    // own; the held look over it after the last strip is asked for. Caller
    // holds the mutex.
    std::optional<QImage> grabInStrips(xcb_drawable_t source, const QRect &rect, QString *why)
    {
        const int w = rect.width();
        const int h = rect.height();
        const size_t line = size_t(w) * 4;
        HugeBuffer *buffer = HugeBuffer::make(line * size_t(h));
        if (!buffer) {
            *why = QStringLiteral("out of memory for a %1x%2 picture").arg(w).arg(h);
            return std::nullopt;
        }
        const int rowsPerStrip = int(std::max<size_t>(1, kStripBytes / line));
        const int strips = (h + rowsPerStrip - 1) / rowsPerStrip;
        std::vector<xcb_get_image_cookie_t> asked(size_t(strips), xcb_get_image_cookie_t{0});
        int sent = 0;
        for (int got = 0; got < strips; ++got) {
            while (sent < strips && sent - got < kStripsInFlight) {
                const int y = sent * rowsPerStrip;
                asked[size_t(sent)] = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, source, int16_t(rect.x()),
                                                    int16_t(rect.y() + y), uint16_t(w),
                                                    uint16_t(std::min(rowsPerStrip, h - y)), ~0u);
                if (++sent == strips)
                    hold->drawOver(rect);
            }
            const int y = got * rowsPerStrip;
            const int rows = std::min(rowsPerStrip, h - y);
            xcb_generic_error_t *err = nullptr;
            xcb_get_image_reply_t *reply = xcb_get_image_reply(c, asked[size_t(got)], &err);
            const bool whole = reply && size_t(xcb_get_image_data_length(reply)) >= line * size_t(rows);
            if (whole)
                copyOpaque(reinterpret_cast<quint32 *>(buffer->bits() + line * size_t(y)),
                           reinterpret_cast<const quint32 *>(xcb_get_image_data(reply)), qsizetype(w) * rows);
            free(reply);
            if (!whole) {
                *why = QStringLiteral("X11 GetImage failed (error %1)").arg(err ? err->error_code : 0);
                free(err);
                for (int i = got + 1; i < sent; ++i)
                    xcb_discard_reply(c, asked[size_t(i)].sequence);
                HugeBuffer::release(buffer);
                return std::nullopt;
            }
        }
        return QImage(buffer->bits(), w, h, qsizetype(line), QImage::Format_ARGB32_Premultiplied, &HugeBuffer::release,
                      buffer);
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
        return createSegment(bytes);
    }

    // A new segment attached on both sides, its pages present on both.
    // Thread-safe (xcb is).
    std::optional<Segment> createSegment(size_t bytes)
    {
        QElapsedTimer t;
        t.start();
        std::optional<Segment> s = shmFd ? attachMemoryFile(bytes) : std::nullopt;
        if (!s)
            s = attachSystemV(bytes);
        if (!s)
            return s;
        const qint64 attached = t.nsecsElapsed();
        // A fresh segment has no pages yet: made present in one go here,
        // rather than one fault at a time while the server writes the grab
        // and we read it.
        FreshMemory::prefault(s->addr, s->size);
        const qint64 prefaulted = t.nsecsElapsed();
        if (s->memfd)
            primeServerMapping(*s);
        qCDebug(lcGrab, "new segment of %zu kB: attached %.2f ms, pages present %.2f ms, server primed %.2f ms",
                bytes / 1024, attached / 1e6, (prefaulted - attached) / 1e6, (t.nsecsElapsed() - prefaulted) / 1e6);
        return s;
    }

    // A memory file handed to the server. Preferred: the kernel maps the
    // pages of a memory file into the server sixteen at a time when it reads
    // them, where a System V segment costs the server one fault per page.
    std::optional<Segment> attachMemoryFile(size_t bytes)
    {
        const std::optional<x11shm::MemoryFile> m = x11shm::attachMemoryFile(c, bytes, "quorvel-grab");
        if (!m)
            return std::nullopt;
        return Segment{m->seg, m->addr, m->size, true};
    }

    std::optional<Segment> attachSystemV(size_t bytes)
    {
        const int shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (shmid < 0)
            return std::nullopt;
        void *addr = shmat(shmid, nullptr, 0);
        if (addr == reinterpret_cast<void *>(-1)) {
            shmctl(shmid, IPC_RMID, nullptr);
            return std::nullopt;
        }
        const Segment s{xcb_generate_id(c), static_cast<uchar *>(addr), bytes, false};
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

    void primeServerMapping(const Segment &s)
    {
        if (formatOk)
            x11shm::primeServerMapping(c, screen, s.seg, s.size);
    }

    size_t pooledBytes() const
    {
        size_t total = 0;
        for (const Segment &s : pool)
            total += s.size;
        return total;
    }

    void giveBack(const Segment &s)
    {
        std::lock_guard lock(mutex);
        std::erase_if(leased, [&s](const Segment &l) { return l.seg == s.seg; });
        if (pooling && pool.size() < kPooledSegments) {
            pool.push_back(s);
        } else if (!pooling && pooledBytes() + s.size <= idleKeepBytes) {
            std::memset(s.addr, 0, s.size); // as releasePooledSegments() does
            pool.push_back(s);
        } else {
            destroySegment(s);
        }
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
        unmapSegment(lease->segment);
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

void X11ScreenGrabber::releasePooledSegments(size_t keepBytes)
{
    std::lock_guard lock(d->mutex);
    // The largest buffers that fit are the ones worth keeping: a display's
    // worth, not the small leftovers of a stream.
    std::sort(d->pool.begin(), d->pool.end(), [](const Segment &a, const Segment &b) { return a.size > b.size; });
    std::vector<Segment> kept;
    size_t keptBytes = 0;
    for (const Segment &s : d->pool) {
        if (keptBytes + s.size <= keepBytes) {
            // The last picture of the screen need not wait in memory for
            // hours; cleared, the pages stay in place for the next grab.
            std::memset(s.addr, 0, s.size);
            kept.push_back(s);
            keptBytes += s.size;
        } else {
            d->destroySegment(s);
        }
    }
    d->pool = std::move(kept);
    d->pooling = false;
    d->idleKeepBytes = keepBytes;
}

void X11ScreenGrabber::prepare(const QRect &rect)
{
    // A real grab, not only a new buffer: the server's first write into its
    // mapping and our first touch of each page are what make a fresh buffer
    // slow, and both happen here, off the capture's path.
    {
        std::lock_guard lock(d->mutex);
        if (!d->shmAvailable || !d->shmAllowed)
            return;
        // One in the pool already, or out with a picture that comes back.
        const size_t bytes = size_t(rect.width()) * size_t(rect.height()) * 4;
        if (d->hasPooled(bytes)
            || std::any_of(d->leased.begin(), d->leased.end(), [bytes](const Segment &s) { return s.size >= bytes; }))
            return;
    }
    (void)grabImpl(rect, nullptr, false, true);
}

bool X11ScreenGrabber::hold(const HeldLook &look)
{
    if (!d->c || LaunchVeil::held())
        return false;
    std::lock_guard lock(d->mutex);
    if (!d->hold->hold(look))
        return false;
    // One round trip: from here on the server has the window up, whatever
    // other programs draw next.
    free(xcb_get_input_focus_reply(d->c, xcb_get_input_focus(d->c), nullptr));
    const quint64 generation = ++d->holdGeneration;
    if (QCoreApplication *app = QCoreApplication::instance()) {
        std::weak_ptr<Impl> weak = d;
        QTimer::singleShot(kHoldLimitMs, app, [weak, generation] {
            if (auto impl = weak.lock()) {
                std::lock_guard relock(impl->mutex);
                if (impl->holdGeneration == generation)
                    impl->hold->release();
            }
        });
    }
    return true;
}

void X11ScreenGrabber::releaseHold()
{
    if (!d->c)
        return;
    std::lock_guard lock(d->mutex);
    ++d->holdGeneration;
    d->hold->release();
}

bool X11ScreenGrabber::isHeld() const
{
    if (!d->c)
        return false;
    std::lock_guard lock(d->mutex);
    return d->hold->held();
}

std::optional<QImage> X11ScreenGrabber::grab(const QRect &rect, QString *error)
{
    return grabImpl(rect, error, false, false);
}

std::optional<QImage> X11ScreenGrabber::grabUnderLook(const QRect &rect, QString *error)
{
    return grabImpl(rect, error, true, false);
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

std::optional<QImage> X11ScreenGrabber::grabImpl(const QRect &requested, QString *error, bool underLook,
                                                 bool sharedOnly)
{
    auto fail = [error](const QString &why) -> std::optional<QImage> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QString why;
    const QRect rect = d->readable(requested, &why);
    if (rect.isEmpty())
        return fail(why);

    const int w = rect.width();
    const int h = rect.height();
    const size_t bytes = size_t(w) * size_t(h) * 4;
    xcb_connection_t *c = d->c;
    // A cold start's first capture reads the screen as the launcher froze
    // it; the live root has the launcher's veil over it by now.
    LaunchVeil::Frozen frozen = LaunchVeil::frozenScreen();
    const xcb_drawable_t source = frozen.pixmap ? frozen.pixmap : d->screen->root;
    // A frozen screen that cannot be read (its pixmap gone with a launcher
    // that ended early): the live root, from now on.
    const auto frozenFailed = [&]() -> std::optional<QImage> {
        frozen.lock.unlock();
        LaunchVeil::forget();
        return grabImpl(requested, error, underLook, sharedOnly);
    };

    QElapsedTimer t;
    t.start();
    std::unique_lock lock(d->mutex);
    // A few pixels (the permission probe ahead of every capture) come over
    // the socket in the one round trip a shared grab needs anyway: a buffer
    // for them would cost an attach, and they would take the slot of a
    // display-sized one in the pool.
    const bool tiny = bytes < kSmallestSharedGrab;
    if (!tiny)
        d->pooling = true;
    underLook = underLook && d->hold->held();
    // Only under a held screen's look: otherwise the overlay's first frame is
    // drawn from the grab's shared memory, which a picture of our own lacks.
    if (underLook && !sharedOnly && bytes >= kStripGrabMinimum && d->shmAvailable && d->shmAllowed
        && !d->hasPooled(bytes)) {
        std::optional<QImage> image = d->grabInStrips(source, rect, &why);
        lock.unlock();
        qCDebug(lcGrab, "grab %dx%d over the socket: %.2f ms", w, h, t.nsecsElapsed() / 1e6);
        if (!image && frozen.pixmap)
            return frozenFailed();
        return image ? image : fail(why);
    }
    if (!tiny && d->shmAvailable && d->shmAllowed) {
        if (std::optional<Segment> seg = d->takeSegment(bytes)) {
            const qint64 taken = t.nsecsElapsed();
            xcb_generic_error_t *err = nullptr;
            const xcb_shm_get_image_cookie_t asked =
                xcb_shm_get_image(c, source, rect.x(), rect.y(), w, h, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, seg->seg, 0);
            if (underLook)
                d->hold->drawOver(rect);
            xcb_shm_get_image_reply_t *reply = xcb_shm_get_image_reply(c, asked, &err);
            if (reply) {
                free(reply);
                lock.unlock();
                const qint64 grabbed = t.nsecsElapsed();
                makeOpaque(seg->addr, qsizetype(w) * h);
                qCDebug(lcGrab, "grab %dx%d: buffer %.2f ms, server copy %.2f ms, alpha %.2f ms", w, h, taken / 1e6,
                        (grabbed - taken) / 1e6, (t.nsecsElapsed() - grabbed) / 1e6);
                {
                    std::lock_guard relock(d->mutex);
                    d->leased.push_back(*seg);
                }
                auto *lease = new Lease{d, *seg};
                return QImage(seg->addr, w, h, w * 4, QImage::Format_ARGB32_Premultiplied, releaseLease, lease);
            }
            free(err);
            if (frozen.pixmap) {
                lock.unlock();
                d->giveBack(*seg);
                return frozenFailed();
            }
            // A server that refuses SHM grabs (remote, or a restricted
            // client) still answers GetImage: stop trying SHM. The look may
            // already be over the area: let the screen go and read it live.
            d->destroySegment(*seg);
            d->shmAvailable = false;
            if (underLook) {
                d->hold->release();
                underLook = false;
            }
        } else {
            d->shmAvailable = false;
        }
    }

    xcb_generic_error_t *err = nullptr;
    const xcb_get_image_cookie_t asked =
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, source, rect.x(), rect.y(), w, h, ~0u);
    if (underLook)
        d->hold->drawOver(rect);
    xcb_get_image_reply_t *reply = xcb_get_image_reply(c, asked, &err);
    lock.unlock();
    if (!reply && frozen.pixmap) {
        free(err);
        return frozenFailed();
    }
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

struct X11GrabStream::State {
    std::shared_ptr<X11ScreenGrabber::Impl> grabber;
    QRect rect;
    size_t bytes = 0;
    int buffers = 0;
    bool shm = false;

    struct Pending {
        qint64 stamp = 0;
        bool shm = false;
        Segment segment;
        unsigned int sequence = 0;
    };

    std::mutex mutex;
    std::condition_variable wake;
    std::vector<Segment> spare; // shared-memory buffers neither in flight nor held
    int outstanding = 0;        // buffers in flight or held by the caller
    std::deque<Pending> pending;
    bool closed = false;

    ~State()
    {
        for (const Segment &s : spare)
            grabber->destroySegment(s);
    }
};

namespace {

struct StreamLease {
    std::shared_ptr<X11GrabStream::State> state;
    Segment segment;
    void *reply = nullptr; // the GetImage reply holding the pixels (no shared memory)
};

// The last copy of a frame's image went: its buffer may take the next grab.
void releaseStreamBuffer(void *info)
{
    auto *lease = static_cast<StreamLease *>(info);
    {
        std::lock_guard lock(lease->state->mutex);
        if (lease->reply)
            free(lease->reply);
        else
            lease->state->spare.push_back(lease->segment);
        --lease->state->outstanding;
    }
    delete lease;
}

} // namespace

X11GrabStream::X11GrabStream(std::shared_ptr<State> state) : d(std::move(state)) {}

X11GrabStream::~X11GrabStream()
{
    close();
    // Answers nobody will read still arrive; take them so the connection stays clean.
    while (next()) {
    }
}

QSize X11GrabStream::size() const
{
    return d->rect.size();
}

bool X11GrabStream::request(qint64 stamp)
{
    std::unique_lock lock(d->mutex);
    if (d->closed || d->outstanding >= d->buffers)
        return false;
    xcb_connection_t *c = d->grabber->c;
    const xcb_window_t root = d->grabber->screen->root;
    const QRect &r = d->rect;
    State::Pending p;
    p.stamp = stamp;
    p.shm = d->shm;
    if (p.shm) {
        if (!d->spare.empty()) {
            p.segment = d->spare.back();
            d->spare.pop_back();
        } else {
            return false;
        }
        p.sequence = xcb_shm_get_image(c, root, r.x(), r.y(), r.width(), r.height(), ~0u,
                                       XCB_IMAGE_FORMAT_Z_PIXMAP, p.segment.seg, 0)
                         .sequence;
    } else {
        p.sequence = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, r.x(), r.y(), r.width(), r.height(), ~0u)
                         .sequence;
    }
    xcb_flush(c);
    ++d->outstanding;
    d->pending.push_back(p);
    lock.unlock();
    d->wake.notify_one();
    return true;
}

std::optional<X11GrabStream::Frame> X11GrabStream::next()
{
    State::Pending p;
    {
        std::unique_lock lock(d->mutex);
        d->wake.wait(lock, [this] { return !d->pending.empty() || d->closed; });
        if (d->pending.empty())
            return std::nullopt;
        p = d->pending.front();
        d->pending.pop_front();
    }
    xcb_connection_t *c = d->grabber->c;
    Frame frame;
    frame.stamp = p.stamp;
    const int w = d->rect.width(), h = d->rect.height();
    xcb_generic_error_t *err = nullptr;
    if (p.shm) {
        xcb_shm_get_image_cookie_t cookie{p.sequence};
        xcb_shm_get_image_reply_t *reply = xcb_shm_get_image_reply(c, cookie, &err);
        if (reply) {
            free(reply);
            auto *lease = new StreamLease{d, p.segment, nullptr};
            frame.image = QImage(p.segment.addr, w, h, w * 4, QImage::Format_RGB32, releaseStreamBuffer, lease);
            return frame;
        }
        std::lock_guard lock(d->mutex);
        d->spare.push_back(p.segment);
        --d->outstanding;
        // A server that refuses shared-memory grabs still answers GetImage.
        d->shm = false;
    } else {
        xcb_get_image_cookie_t cookie{p.sequence};
        xcb_get_image_reply_t *reply = xcb_get_image_reply(c, cookie, &err);
        if (reply && size_t(xcb_get_image_data_length(reply)) >= d->bytes) {
            auto *lease = new StreamLease{d, Segment{}, reply};
            frame.image = QImage(xcb_get_image_data(reply), w, h, w * 4, QImage::Format_RGB32, releaseStreamBuffer,
                                 lease);
            return frame;
        }
        free(reply);
        std::lock_guard lock(d->mutex);
        --d->outstanding;
    }
    frame.error = QStringLiteral("X11 GetImage failed (error %1)").arg(err ? err->error_code : 0);
    free(err);
    return frame;
}

void X11GrabStream::close()
{
    {
        std::lock_guard lock(d->mutex);
        d->closed = true;
    }
    d->wake.notify_all();
}

std::unique_ptr<X11GrabStream> X11ScreenGrabber::stream(const QRect &requested, int buffers, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return std::unique_ptr<X11GrabStream>();
    };
    QString why;
    const QRect rect = d->readable(requested, &why);
    if (rect.isEmpty())
        return fail(why);
    auto state = std::make_shared<X11GrabStream::State>();
    state->grabber = d;
    state->rect = rect;
    state->bytes = size_t(rect.width()) * size_t(rect.height()) * 4;
    state->buffers = std::max(1, buffers);
    {
        std::lock_guard lock(d->mutex);
        state->shm = d->shmAvailable && d->shmAllowed;
    }
    if (state->shm) {
        // Made now: attaching one later is a round trip that would wait
        // behind the grabs still queued in the server.
        for (int i = 0; i < state->buffers; ++i) {
            std::optional<Segment> s = d->createSegment(state->bytes);
            if (!s)
                break;
            state->spare.push_back(*s);
        }
        if (state->spare.empty())
            state->shm = false;
        else
            state->buffers = int(state->spare.size());
    }
    return std::unique_ptr<X11GrabStream>(new X11GrabStream(std::move(state)));
}

} // namespace platform
