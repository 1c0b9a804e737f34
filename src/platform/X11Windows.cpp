#include "platform/X11Windows.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace X11Windows {
namespace {

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t *connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t *c)
{
    // Qt opens the default screen; the setup's first root is screen 0.
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QList<quint32> cardinals(xcb_connection_t *c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type, uint32_t max = 4096)
{
    QList<quint32> out;
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, max), nullptr));
    if (!r || r->format != 32)
        return out;
    const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(r.get()));
    const int n = xcb_get_property_value_length(r.get()) / 4;
    for (int i = 0; i < n; ++i)
        out << v[i];
    return out;
}

bool windowManagerRuns(xcb_connection_t *c)
{
    return !cardinals(c, rootWindow(c), atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW).isEmpty();
}

struct Atoms {
    xcb_atom_t pid, type, typeDesktop, typeDock, opacity, frameExtents, state, stateHidden;
    explicit Atoms(xcb_connection_t *c)
        : pid(atom(c, "_NET_WM_PID")), type(atom(c, "_NET_WM_WINDOW_TYPE")),
          typeDesktop(atom(c, "_NET_WM_WINDOW_TYPE_DESKTOP")), typeDock(atom(c, "_NET_WM_WINDOW_TYPE_DOCK")),
          opacity(atom(c, "_NET_WM_WINDOW_OPACITY")), frameExtents(atom(c, "_NET_FRAME_EXTENTS")),
          state(atom(c, "_NET_WM_STATE")), stateHidden(atom(c, "_NET_WM_STATE_HIDDEN"))
    {
    }
};

std::optional<WindowInfo> describe(xcb_connection_t *c, xcb_window_t root, xcb_window_t w, const Atoms &a,
                                   bool managed)
{
    Reply<xcb_get_window_attributes_reply_t> attrs(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
    Reply<xcb_get_geometry_reply_t> geo(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
    if (!attrs || !geo)
        return std::nullopt;
    // Unmanaged override-redirect windows are menus, tooltips and other
    // overlays, never something a user means to capture.
    if (!managed && attrs->override_redirect)
        return std::nullopt;
    Reply<xcb_translate_coordinates_reply_t> pos(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr));
    if (!pos)
        return std::nullopt;

    WindowInfo info;
    info.id = w;
    QRect frame(pos->dst_x - geo->border_width, pos->dst_y - geo->border_width, geo->width + 2 * geo->border_width,
                geo->height + 2 * geo->border_width);
    const QList<quint32> extents = cardinals(c, w, a.frameExtents, XCB_ATOM_CARDINAL);
    if (extents.size() == 4)   // left, right, top, bottom
        frame.adjust(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
    info.frame = frame;
    if (const QList<quint32> pid = cardinals(c, w, a.pid, XCB_ATOM_CARDINAL); !pid.isEmpty())
        info.pid = pid.first();
    for (quint32 t : cardinals(c, w, a.type, XCB_ATOM_ATOM)) {
        if (t == a.typeDesktop || t == a.typeDock)
            info.desktopOrDock = true;
    }
    info.viewable = attrs->map_state == XCB_MAP_STATE_VIEWABLE;
    for (quint32 s : cardinals(c, w, a.state, XCB_ATOM_ATOM)) {
        if (s == a.stateHidden)
            info.viewable = false;
    }
    if (const QList<quint32> op = cardinals(c, w, a.opacity, XCB_ATOM_CARDINAL); !op.isEmpty())
        info.opacity = double(op.first()) / 0xFFFFFFFFu;
    return info;
}

} // namespace

bool available() { return connection() != nullptr; }

QList<WindowInfo> stackedWindows()
{
    QList<WindowInfo> result;
    xcb_connection_t *c = connection();
    if (!c)
        return result;
    const xcb_window_t root = rootWindow(c);
    const Atoms a(c);
    QList<quint32> bottomFirst = cardinals(c, root, atom(c, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    const bool managed = !bottomFirst.isEmpty();
    if (!managed) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
        if (!tree)
            return result;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
            bottomFirst << children[i];
    }
    for (auto it = bottomFirst.crbegin(); it != bottomFirst.crend(); ++it) {
        if (auto info = describe(c, root, *it, a, managed))
            result << *info;
    }
    return result;
}

quint32 activeWindow()
{
    xcb_connection_t *c = connection();
    if (!c)
        return 0;
    if (windowManagerRuns(c)) {
        const QList<quint32> active = cardinals(c, rootWindow(c), atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
        return active.isEmpty() ? 0 : active.first();
    }
    Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return 0;
    return focus->focus;
}

void activateWindow(quint32 window)
{
    xcb_connection_t *c = connection();
    if (!c || window == 0)
        return;
    if (windowManagerRuns(c)) {
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = window;
        ev.type = atom(c, "_NET_ACTIVE_WINDOW");
        ev.data.data32[0] = 2;   // source: a pager-like tool acting for the user
        ev.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, rootWindow(c),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&ev));
    } else {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    }
    xcb_flush(c);
}

bool grabKeyboard(QWindow *window)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return false;
    const xcb_window_t w = xcb_window_t(window->winId());
    // The hot key's own key may still be down under another client's grab
    // for a moment; the grab succeeds once it is released.
    QElapsedTimer timer;
    timer.start();
    bool grabbed = false;
    while (!grabbed) {
        Reply<xcb_grab_keyboard_reply_t> r(xcb_grab_keyboard_reply(
            c, xcb_grab_keyboard(c, 1, w, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr));
        grabbed = r && r->status == XCB_GRAB_STATUS_SUCCESS;
        if (grabbed || timer.elapsed() > 300)
            break;
        QThread::msleep(10);
    }
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME);
    xcb_flush(c);
    return grabbed;
}

void ungrabKeyboard()
{
    xcb_connection_t *c = connection();
    if (!c)
        return;
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    xcb_flush(c);
}

} // namespace X11Windows
