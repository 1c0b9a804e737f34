#pragma once
// Small steps the self-tests share: waits, the main screen's pixel size, the
// state of the open overlay.
#include <QCoro/QCoroTask>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class HistoryStore;
class ScreenshotManager;
class SelectionModel;
struct HistoryEntry;

// A wait between steps; the test goes on when it ends, cancelled or not.
QCoro::Task<void> harnessWait(int milliseconds);

// Waits at least `minimum` ms, then polls until `done` holds, for at most
// `extra` ms more: a loaded machine gets time, a quick one loses none beyond
// the step's own wait.
QCoro::Task<void> harnessWaitUntil(int minimum, int extra, std::function<bool()> done);

// Waits `minimum` ms for an overlay the test opened, and up to 10 s more
// until its model is there.
QCoro::Task<void> harnessWaitForOverlay(const ScreenshotManager &screenshots, int minimum);

// The primary screen's logical size times its ratio, rounded; none without a screen.
std::optional<QSize> mainScreenPixelSize();

// The overlay's current model (none while no overlay is open).
SelectionModel *overlayModel(const ScreenshotManager &screenshots);

// True when a visible top-level window of the overlay's window class is up.
bool overlayWindowVisible();

// "sel=<w>x<h> canvasMode=<bool>" of the open overlay's selection, else "none".
QString describeSelection(const ScreenshotManager &screenshots);

// "<file name> <kind> <w>x<h> <size>B".
QString describeHistoryEntry(const HistoryEntry &entry);

// The newest history entry's id (none while the history is empty).
struct HarnessContext;
std::optional<QUuid> newestHistoryID(const HarnessContext &context);
// True once a newer entry than `before` heads the history and no finished
// capture is still being written.
bool captureRecorded(const HarnessContext &context, std::optional<QUuid> before);
// Waits `minimum` ms for a finished capture to be saved and recorded, and up
// to 10 s more until captureRecorded holds.
QCoro::Task<void> harnessWaitForCapture(HarnessContext context, std::optional<QUuid> before, int minimum);
