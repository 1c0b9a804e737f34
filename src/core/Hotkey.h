#pragma once
// The vocabulary of global shortcuts: the twelve bindable actions and the
// stored form of one shortcut with its display rules.
//
// The stored form keeps the historical encoding of the settings file: `keyCode`
// is a virtual key code of an ANSI Mac keyboard (A = 0, S = 1, ...) and
// `carbonModifiers` uses the Carbon bits (command 0x100, shift 0x200,
// option 0x800, control 0x1000). On X11, command is the Super key, option is
// Alt; the tables at the end of this file translate to Qt keys and X keysyms.
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <Qt>
#include <optional>

#include "core/Expected.h"
#include "core/JsonError.h"

enum class HotkeyAction {
    capture,
    captureWithTemplate,
    captureWithWatermark,
    captureWithAI,
    scrollingCapture,
    delayedCapture,
    recordArea,
    colorPicker,
    ruler,
    translateSelection,
    pinClipboard,
    history,
};

QString rawValue(HotkeyAction action);
// Exact, case-sensitive; "Capture" gives nothing.
std::optional<HotkeyAction> hotkeyActionFromRaw(const QString &raw);
// Declaration order; the shortcut page and the start-up registration iterate it.
const QList<HotkeyAction> &allHotkeyActions();
QString title(HotkeyAction action);
QString subtitle(HotkeyAction action);
// A symbol name for SymbolIcon ("crop", "timer", ...).
QString icon(HotkeyAction action);

struct Hotkey {
    // keyCode of an action that explicitly has no shortcut.
    static constexpr quint32 noKey = 0xFFFFFFFFu;

    static constexpr quint32 cmdKey = 0x0100;
    static constexpr quint32 shiftKey = 0x0200;
    static constexpr quint32 optionKey = 0x0800;
    static constexpr quint32 controlKey = 0x1000;

    quint32 keyCode = noKey;
    quint32 carbonModifiers = 0;

    static Hotkey cleared() { return Hotkey{noKey, 0}; }
    // Recognised by the key code alone, whatever the modifiers hold.
    bool isCleared() const { return keyCode == noKey; }

    // "Ctrl+Super+A", "Shift+key122", or "未设置" for a cleared shortcut.
    QString displayString() const;
    // One part per key cap (KeyDisplay): "Ctrl", "Alt", "Shift", "Super" for
    // the modifiers held, in this order, then the key name.
    QStringList displayParts() const;
    bool isReserved() const { return reservedSystemHotkeys().contains(*this); }

    // Carbon bits of the modifiers held in a Qt key event: Meta (Super) → command,
    // Shift → shift, Alt → option, Control → control. Everything else is dropped.
    static quint32 carbonModifiersFrom(Qt::KeyboardModifiers modifiers);
    // The inverse, for code that talks to Qt or X11.
    static Qt::KeyboardModifiers qtModifiersFrom(quint32 carbonModifiers);

    // Virtual key code → shown text: A–Z, 0–9, 49 "Space", 36 "Enter", 53 "Esc".
    static const QMap<quint32, QString> &keyNames();
    // Print alone and with Shift, Ctrl or Alt: the desktop's own screenshot keys.
    static const QSet<Hotkey> &reservedSystemHotkeys();

    // {"keyCode": n, "carbonModifiers": n}
    QJsonObject toJson() const;
    // Both keys required, both numbers in the unsigned 32-bit range.
    static Expected<Hotkey, JsonError> fromJson(const QJsonValue &value);

    // Key-code translation for the X11 side (grab and recorder). Nothing for a
    // key outside the table.
    static std::optional<quint32> keyCodeForQtKey(int qtKey);
    static std::optional<int> qtKeyForKeyCode(quint32 keyCode);
    static std::optional<quint32> x11KeysymForKeyCode(quint32 keyCode);
    // The stored key code of a key symbol (lower-case letters, digits, ...).
    static std::optional<quint32> keyCodeForX11Keysym(quint32 keysym);

    bool operator==(const Hotkey &other) const = default;
};

size_t qHash(const Hotkey &hotkey, size_t seed = 0) noexcept;
