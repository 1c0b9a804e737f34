#pragma once
// The X11 PRIMARY selection: whatever text the user last selected in any
// application. Reading it needs no synthetic key press and leaves the
// clipboard alone.
//
// The read goes over a connection of its own and waits for the owner with a
// deadline, so it may run on any thread: a slow or hung owner then holds up
// only the thread that asked, never Qt's event loop.
#include <QString>
#include <QtGlobal>
#include <optional>

struct PrimarySelectionRead {
    // The selected text as its owner gives it; none when there is no owner,
    // no X server, or the owner did not answer in time.
    std::optional<QString> text;
    // The window that owns PRIMARY (0: none).
    quint32 owner = 0;
    // When the owner took the selection (its answer to the ICCCM TIMESTAMP
    // target); none when the owner does not answer that target.
    std::optional<quint32> timestamp;
};

inline constexpr int primarySelectionTimeoutMs = 2000;

// Blocking; each wait for the owner ends after `timeoutMs`.
PrimarySelectionRead readPrimarySelection(int timeoutMs = primarySelectionTimeoutMs);
