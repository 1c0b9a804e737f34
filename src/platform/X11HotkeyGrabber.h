#pragma once
// System-wide key grabs on the X11 root window. A grab is a key symbol plus a
// set of modifiers; every keycode that produces the symbol is grabbed, each
// with the Caps Lock / Num Lock variants, so the shortcut works whatever the
// lock keys are. Presses arrive through a native event filter on Qt's own xcb
// connection; auto-repeated presses are dropped. Only the events of our grabs
// (reported on the root window) are taken: keys typed into our own windows
// pass through untouched, releases included. When the keyboard layout or
// modifier map changes (MappingNotify), every grab is made again from its key
// symbol, since the symbol may now sit on other keycodes.
#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>
#include <QObject>
#include <QtGlobal>

struct xcb_connection_t;

class X11HotkeyGrabber : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    enum Modifier : quint8 { Shift = 1, Control = 2, Alt = 4, Super = 8 };
    Q_DECLARE_FLAGS(Modifiers, Modifier)

    // Uses the application's X connection; isAvailable() is false when the
    // application does not run on X11.
    explicit X11HotkeyGrabber(QObject *parent = nullptr);
    ~X11HotkeyGrabber() override;

    bool isAvailable() const { return m_connection != nullptr; }

    struct Result
    {
        quint32 handle = 0; // non-zero on success
        int status = 0;     // X error code on failure (10 = BadAccess: another client holds it)
        bool ok() const { return handle != 0; }
    };

    // Grabs keysym+modifiers. Either every variant is grabbed or none is.
    Result grab(quint32 keysym, Modifiers modifiers);
    // Releases a grab made by grab(). Unknown handles are ignored.
    void ungrab(quint32 handle);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    // A (non-repeated) press of a grabbed combination, on the GUI thread.
    void pressed(quint32 handle);

private:
    struct Grab
    {
        QList<quint8> keycodes;
        quint16 mask = 0; // X modifier mask without lock bits
        bool down = false;
        quint32 lastPressTime = 0;   // X server time of the last press or repeat
        quint32 keysym = 0;
        Modifiers modifiers;
    };
    void readModifierMapping();
    QList<quint8> keycodesFor(quint32 keysym) const;
    int grabKeys(const QList<quint8> &keycodes, quint16 mask);
    // After a keyboard-mapping change: every grab released and made again.
    void regrabAll();
    quint16 xMask(Modifiers modifiers) const;
    QList<quint16> lockVariants() const;
    void ungrabKeys(const QList<quint8> &keycodes, quint16 mask);

    xcb_connection_t *m_connection = nullptr;
    quint32 m_root = 0;
    quint16 m_altMask = 0, m_superMask = 0, m_numLockMask = 0;
    QHash<quint32, Grab> m_grabs;
    quint32 m_nextHandle = 1;
    quint32 m_lastReleaseTime = 0;
    quint8 m_lastReleaseKeycode = 0;
    bool m_regrabQueued = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(X11HotkeyGrabber::Modifiers)
