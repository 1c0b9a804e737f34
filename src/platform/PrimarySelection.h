#pragma once
// The X11 PRIMARY selection: whatever text the user last selected in any
// application. Reading it needs no synthetic key press and leaves the
// clipboard alone.
#include <QString>
#include <optional>

// The selected text as its owner gives it; none when the platform has no
// selection (not X11) or nothing is selected.
std::optional<QString> readPrimarySelection();
