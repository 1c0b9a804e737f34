#pragma once
// The snapshot renderer (QUORVEL_SNAPSHOT_DIR): PNG pictures of the user
// interface in fixed states, rendered off-screen in one pass, always dark,
// at twice the size in points. Each issue adds the steps of its components
// to snapshotSteps() and their file names to scripts/harness/snapshots.expected.
#include "devtools/HarnessContext.h"
#include "devtools/SnapshotFileName.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

class SnapshotSink {
public:
    explicit SnapshotSink(QString folder) : m_folder(std::move(folder)) {}

    const QString &folder() const { return m_folder; }

    // Renders `view` (taken over and deleted afterwards) in the dark
    // appearance at `size` points, or its own size hint, into name.png at
    // ratio 2; "snapshot failed: <name>" when nothing can be drawn.
    void render(QWidget *view, std::optional<QSize> size, const QString &name);
    // Writes a bitmap as it is.
    void write(const QImage &image, const QString &name);

private:
    QString m_folder;
    SnapshotFileNames m_names;
};

// One step renders one component (or a few that share a state).
using SnapshotStep = std::function<void(SnapshotSink &, const HarnessContext &)>;

// The steps in the order the renderer runs them.
const QList<SnapshotStep> &snapshotSteps();

// A settings page as the review sheet shows it: padded 22 pt above and below
// and 26 pt at the sides, 750 pt wide, at least 640 pt high, content at the
// top, on the page background. Takes over `page`.
QWidget *framedSettingsPage(QWidget *page);

// Whether the snapshots use the English sample texts: the first of the
// system's UI languages begins with "en" (case-sensitive).
bool snapshotsInEnglish(const QStringList &uiLanguages);

// The harness row: creates the folder, runs every step, logs and exits 0.
void renderDebugSnapshots(const HarnessContext &context, const QString &folder);
