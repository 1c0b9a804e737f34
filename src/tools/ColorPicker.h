#pragma once
// Starting the colour picker. Returns at once.
#include <functional>

// Runs the capture-based colour pick when the app has installed its flow;
// otherwise there is no picker to run and the call only logs.
void startColorPicker();

// Installed by AppState: starts ScreenshotManager's colour-pick flow.
void setColorPickFlow(std::function<void()> flow);
