#pragma once
// The editor in fixed, repeatable states for the snapshot renderer: scenes of
// a selection model filled with fixed values and annotations, the overlay
// view built on one, and the image composed from a scene's selection and
// annotations. Coordinates are overlay points, top-left origin, y down.
#include "devtools/SnapshotRenderer.h"

#include <QImage>

#include <memory>
#include <optional>

class SelectionModel;
class QWidget;

namespace scenes {
// A: the editing scene (rectangle selected, mosaic, text, badge); sample
// texts in English or Chinese.
std::unique_ptr<SelectionModel> editing(bool english);
// B: a turned rectangle (selected) and a line.
std::unique_ptr<SelectionModel> rotation();
// C: seven arrows of every head size and variant.
std::unique_ptr<SelectionModel> arrows();
// D: window picking over two window frames, the first hovered.
std::unique_ptr<SelectionModel> windowPick();
// E: a pen stroke and a highlighter stroke.
std::unique_ptr<SelectionModel> pen();
// F: the recording configuration (record mode, nothing selected).
std::unique_ptr<SelectionModel> recordConfig();
// G: a record area.
std::unique_ptr<SelectionModel> recordArea();
// H: the pickers (every template preset; watermarks added by the caller).
std::unique_ptr<SelectionModel> pickers();
// I: the watermark picker under a selection near the bottom.
std::unique_ptr<SelectionModel> watermarkBottom();
} // namespace scenes

// The overlay view of a scene over a 2400 × 1600 demo image at screen scale
// 2, sized 1200 × 800 points.
QWidget *makeSceneOverlayView(SelectionModel *model);

// The selection of `model` cut from a 2400 × 1600 demo image (at scale 2,
// widened to whole pixels) with its annotations drawn in; none when the demo
// image or the crop cannot be made.
std::optional<QImage> composeSnapshotExport(const SelectionModel &model);

// Snapshot steps.
void editorSceneSnapshots(SnapshotSink &sink, const HarnessContext &context);
void recordAreaSnapshot(SnapshotSink &sink, const HarnessContext &context);
void recordingConfigBarSnapshot(SnapshotSink &sink, const HarnessContext &context);
void templateQuickPickSnapshot(SnapshotSink &sink, const HarnessContext &context);
void watermarkQuickPickSnapshot(SnapshotSink &sink, const HarnessContext &context);
void watermarkBottomSnapshot(SnapshotSink &sink, const HarnessContext &context);
