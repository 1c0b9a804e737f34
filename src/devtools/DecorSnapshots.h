#pragma once
// Snapshot steps of the template and watermark renders: bitmaps of demo
// images framed by every preset, written as they come out of the renderers.
#include "devtools/SnapshotRenderer.h"

void beautifyRenderSnapshot(SnapshotSink &sink, const HarnessContext &context);
void templateRenderSnapshots(SnapshotSink &sink, const HarnessContext &context);
void watermarkRenderSnapshots(SnapshotSink &sink, const HarnessContext &context);
