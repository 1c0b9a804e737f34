#pragma once
// What a key pressed on a focused pin does. Digits and the copy letter are
// read from the key's unshifted symbol (so Shift+5 is 5 on any layout, and the
// keypad's digits count too); Ctrl stands in for Command inside our windows.
#include <QtGlobal>
#include <Qt>

#include <optional>

struct PinKeyAction {
    enum Kind { pass, close, copy, opacity } kind = pass;
    double value = 0; // the opacity for `opacity`

    bool operator==(const PinKeyAction &) const = default;
};

// `key` and `modifiers` as Qt reports them; `unshiftedKeysym` is the X keysym
// at the key's first level when the platform knows it.
PinKeyAction pinKeyAction(int key, Qt::KeyboardModifiers modifiers, std::optional<quint32> unshiftedKeysym);
