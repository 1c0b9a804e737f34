#pragma once
// Snapshot steps of the panels that float beside a recording or a scrolling
// capture, each over a state of its own with fixed values; their buttons do
// nothing.
#include "devtools/SnapshotRenderer.h"

// recording-hud: the recording capsule at "01:24".
void recordingHudSnapshot(SnapshotSink &sink, const HarnessContext &context);
// scroll-hud, scroll-hud-auto, scroll-preview.
void scrollChromeSnapshots(SnapshotSink &sink, const HarnessContext &context);
