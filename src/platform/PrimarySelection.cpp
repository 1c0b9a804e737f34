/*
 * Reads the X PRIMARY selection over a private connection. SelectionReader creates a hidden
 * input-only window, asks the owner to convert the selection into a property on that window, waits
 * for the matching SelectionNotify, then reads and deletes the property, following INCR transfers
 * piece by piece. readPrimarySelection asks in turn for the owner, its TIMESTAMP, and the text as
 * UTF8_STRING with STRING as a fallback. A conversion that times out marks the owner unresponsive,
 * so later conversions on the same reader return at once. Destroying the reader closes the
 * connection, which also removes the window.
 */
#include "platform/PrimarySelection.h"

#include "platform/X11Connection.h"

#include <QDeadlineTimer>

#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// xcb replies are malloc'ed, so this holder frees them with std::free.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> reply(T *raw)
{
    return Reply<T>(raw, &std::free);
}

xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    // only_if_exists 0 creates the atom when it is missing. A failed reply gives NONE, which
    // convert() treats as an unusable target.
    auto r = reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// One conversation with the selection owner over a private connection.
class SelectionReader
{
public:
    explicit SelectionReader(int timeoutMs) : m_timeoutMs(timeoutMs)
    {
        xcb_screen_t *screen = nullptr;
        m_c = platform::openOwnXcbConnection(&screen);
        // Without a screen the window stays NONE, so ok() is false, but the destructor still
        // closes the connection.
        if (!m_c || !screen)
            return;
        m_window = xcb_generate_id(m_c);
        // Property-change events are what readIncrementally() waits on.
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        m_property = internAtom(m_c, "QUORVEL_PRIMARY");
        m_utf8 = internAtom(m_c, "UTF8_STRING");
        m_timestampTarget = internAtom(m_c, "TIMESTAMP");
        m_incr = internAtom(m_c, "INCR");
    }
    ~SelectionReader()
    {
        if (m_c)
            xcb_disconnect(m_c);
    }

    bool ok() const { return m_c && m_window; }

    xcb_window_t owner()
    {
        auto r = reply(xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, XCB_ATOM_PRIMARY), nullptr));
        return r ? r->owner : xcb_window_t(XCB_WINDOW_NONE);
    }

    std::optional<quint32> timestamp()
    {
        // The answer must be of type INTEGER and hold at least 4 bytes; its first 32-bit value is
        // taken.
        const std::optional<QByteArray> data = convert(m_timestampTarget, XCB_ATOM_INTEGER);
        if (!data || data->size() < int(sizeof(quint32)))
            return std::nullopt;
        quint32 value = 0;
        memcpy(&value, data->constData(), sizeof value);
        return value;
    }

    std::optional<QString> text()
    {
        // UTF8_STRING is tried first. A timeout there also makes the STRING attempt return nothing
        // at once.
        if (const std::optional<QByteArray> utf8 = convert(m_utf8, m_utf8))
            return QString::fromUtf8(*utf8);
        // Old owners offer only Latin-1.
        if (const std::optional<QByteArray> latin1 = convert(XCB_ATOM_STRING, XCB_ATOM_STRING))
            return QString::fromLatin1(*latin1);
        return std::nullopt;
    }

private:
    // Asks the owner for `target` and returns the answer when it has type
    // `type`; none when refused, of another type, or not in time.
    std::optional<QByteArray> convert(xcb_atom_t target, xcb_atom_t type)
    {
        // An owner that let one request time out gets no second chance:
        // the whole read stays within one deadline.
        if (target == XCB_ATOM_NONE || m_unresponsive)
            return std::nullopt;
        // Cleared first so a value left over from an earlier conversion cannot be taken for this
        // one.
        xcb_delete_property(m_c, m_window, m_property);
        // CurrentTime asks for whatever the owner holds now; the answer is put into m_property on
        // m_window.
        xcb_convert_selection(m_c, m_window, XCB_ATOM_PRIMARY, target, m_property, XCB_CURRENT_TIME);
        xcb_flush(m_c);
        QDeadlineTimer deadline(m_timeoutMs);
        xcb_generic_event_t *event = waitFor(deadline, [&](xcb_generic_event_t *e) {
            // The high bit marks events that a client sent (SendEvent), which is how owners
            // deliver SelectionNotify; masking it keeps those events.
            if ((e->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                return false;
            auto *notify = reinterpret_cast<xcb_selection_notify_event_t *>(e);
            return notify->requestor == m_window && notify->target == target;
        });
        if (!event) {
            m_unresponsive = true;
            return std::nullopt;
        }
        // A property of NONE in the notify is the owner's refusal.
        const bool refused = reinterpret_cast<xcb_selection_notify_event_t *>(event)->property == XCB_ATOM_NONE;
        std::free(event);
        if (refused)
            return std::nullopt;
        xcb_atom_t got = XCB_ATOM_NONE;
        std::optional<QByteArray> data = takeProperty(&got);
        // An INCR type means the property held only a size hint. The data follows through property
        // changes, and the deletion that takeProperty just made starts them.
        if (data && got == m_incr)
            return readIncrementally(type);
        if (!data || got != type)
            return std::nullopt;
        return data;
    }

    // Large selections come in pieces (ICCCM INCR): each new value of the
    // property is the next piece, an empty one ends the transfer.
    std::optional<QByteArray> readIncrementally(xcb_atom_t type)
    {
        QByteArray all;
        for (;;) {
            // Each piece gets a fresh deadline, so a transfer may run longer than one timeout in
            // total as long as no single piece is late.
            QDeadlineTimer deadline(m_timeoutMs);
            xcb_generic_event_t *event = waitFor(deadline, [&](xcb_generic_event_t *e) {
                if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                    return false;
                auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(e);
                return notify->window == m_window && notify->atom == m_property
                    && notify->state == XCB_PROPERTY_NEW_VALUE;
            });
            if (!event)
                return std::nullopt;
            std::free(event);
            xcb_atom_t got = XCB_ATOM_NONE;
            const std::optional<QByteArray> piece = takeProperty(&got);
            if (!piece || got != type)
                return std::nullopt;
            // An empty piece ends the transfer, so a zero-length selection sent through INCR reads
            // as empty text rather than nothing.
            if (piece->isEmpty())
                return all;
            all += *piece;
        }
    }

    // Reads and deletes the property; the deletion tells an INCR owner to
    // send the next piece.
    std::optional<QByteArray> takeProperty(xcb_atom_t *type)
    {
        // Up to 64 MiB in one reply; larger selections arrive through INCR.
        auto r = reply(xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, 16u << 20), nullptr));
        xcb_flush(m_c);
        if (!r)
            return std::nullopt;
        *type = r->type;
        // This is the value's length in bytes, whatever the property's format.
        const int bytes = xcb_get_property_value_length(r.get());
        return QByteArray(static_cast<const char *>(xcb_get_property_value(r.get())), bytes);
    }

    template <typename Match>
    xcb_generic_event_t *waitFor(const QDeadlineTimer &deadline, Match match)
    {
        for (;;) {
            // Events that do not match are freed and dropped, not kept for later waits.
            while (xcb_generic_event_t *e = xcb_poll_for_event(m_c)) {
                if (match(e))
                    return e;
                std::free(e);
            }
            // Ends the wait on a broken connection instead of polling it until the deadline.
            if (xcb_connection_has_error(m_c))
                return nullptr;
            const qint64 left = deadline.remainingTime();
            if (left == 0)
                return nullptr;
            pollfd fd{xcb_get_file_descriptor(m_c), POLLIN, 0};
            // Sleeps until the socket is readable or the time is up; the loop then drains events
            // and checks the deadline again.
            poll(&fd, 1, int(left));
        }
    }

    int m_timeoutMs;
    bool m_unresponsive = false;
    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    xcb_atom_t m_property = XCB_ATOM_NONE;
    xcb_atom_t m_utf8 = XCB_ATOM_NONE;
    xcb_atom_t m_timestampTarget = XCB_ATOM_NONE;
    xcb_atom_t m_incr = XCB_ATOM_NONE;
};

} // namespace

// With no connection or no owner, out is returned as default-constructed apart from the owner.
// Otherwise the timestamp and the text are each attempted under the reader's shared unresponsive
// flag.
PrimarySelectionRead readPrimarySelection(int timeoutMs)
{
    PrimarySelectionRead out;
    SelectionReader reader(timeoutMs);
    if (!reader.ok())
        return out;
    out.owner = reader.owner();
    if (out.owner == XCB_WINDOW_NONE)
        return out;
    out.timestamp = reader.timestamp();
    out.text = reader.text();
    return out;
}
