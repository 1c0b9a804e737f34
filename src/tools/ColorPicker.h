#pragma once
// The colour picker: the selection overlay in colour-pick mode, run by the
// capture layer (it copies the colour and shows its own toast). X11 has no
// system colour sampler, so without the app's flow the request only logs.
#include <QColor>
#include <functional>
#include <optional>

// Starts the pick and returns at once.
void startColorPicker();

// Installed by AppState: starts ScreenshotManager::pickColor (and returns).
void setColorPickFlow(std::function<void()> flow);

// Copies a sampled colour as "#RRGGBB" and shows "<hex> 已复制 · RGB r, g, b"
// with the colour as swatch; none (cancelled) or an invalid colour does
// nothing. The channels are formatted by the overlay's ColorSampling, so the
// two pickers never disagree (components outside 0…1 are clamped).
void copySampledColor(std::optional<QColor> color);
