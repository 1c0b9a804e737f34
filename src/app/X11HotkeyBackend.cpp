#include "app/X11HotkeyBackend.h"

#include "platform/X11HotkeyGrabber.h"

#include <QObject>

namespace {
// Statuses of our own for failures that are not X errors.
constexpr int kNoX11 = -1;
constexpr int kUnknownKey = -3;

X11HotkeyGrabber::Modifiers grabModifiers(quint32 carbon)
{
    X11HotkeyGrabber::Modifiers m;
    if (carbon & Hotkey::cmdKey)
        m |= X11HotkeyGrabber::Super;
    if (carbon & Hotkey::controlKey)
        m |= X11HotkeyGrabber::Control;
    if (carbon & Hotkey::optionKey)
        m |= X11HotkeyGrabber::Alt;
    if (carbon & Hotkey::shiftKey)
        m |= X11HotkeyGrabber::Shift;
    return m;
}
} // namespace

X11HotkeyBackend::X11HotkeyBackend() = default;
X11HotkeyBackend::~X11HotkeyBackend() = default;

int X11HotkeyBackend::installHandler()
{
    if (!m_grabber) {
        auto grabber = std::make_unique<X11HotkeyGrabber>();
        if (!grabber->isAvailable())
            return kNoX11; // not an X11 session: try again at the next registration
        QObject::connect(grabber.get(), &X11HotkeyGrabber::pressed, grabber.get(), [this](quint32 handle) {
            const auto it = m_idForHandle.constFind(handle);
            if (it != m_idForHandle.constEnd() && onPressed)
                onPressed(*it);
        });
        m_grabber = std::move(grabber);
    }
    return 0;
}

HotkeyBackend::Registration X11HotkeyBackend::registerHotkey(const Hotkey &hotkey, quint32 id)
{
    if (!m_grabber)
        return {0, kNoX11};
    const auto keysym = Hotkey::x11KeysymForKeyCode(hotkey.keyCode);
    if (!keysym)
        return {0, kUnknownKey};
    const auto result = m_grabber->grab(*keysym, grabModifiers(hotkey.carbonModifiers));
    if (!result.ok())
        return {0, result.status};
    m_idForHandle.insert(result.handle, id);
    return {result.handle, 0};
}

void X11HotkeyBackend::unregisterHotkey(quint64 ref)
{
    m_idForHandle.remove(quint32(ref));
    if (m_grabber)
        m_grabber->ungrab(quint32(ref));
}
