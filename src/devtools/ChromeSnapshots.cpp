#include "devtools/ChromeSnapshots.h"

#include "devtools/DemoImage.h"
#include "recording/RecordingHudState.h"
#include "recording/RecordingHudView.h"
#include "scroll/ScrollChromeWindows.h"
#include "scroll/ScrollHUDState.h"

void recordingHudSnapshot(SnapshotSink &sink, const HarnessContext &)
{
    RecordingHUDState state;
    state.setElapsedText(QStringLiteral("01:24"));
    // The margin the window leaves for the capsule's shadow where it can be seen.
    sink.render(new RecordingHudView(&state, 40), std::nullopt, QStringLiteral("recording-hud"));
}

void scrollChromeSnapshots(SnapshotSink &sink, const HarnessContext &)
{
    const auto nothing = [] {};
    ScrollHUDState manual;
    manual.setHeightText(QStringLiteral("3260 px"));
    manual.setPreview(makeDemoImage(640, 2400, Appearance::dark));
    sink.render(new ScrollHudPanel(&manual, nothing, nothing, nothing), std::nullopt, QStringLiteral("scroll-hud"));

    ScrollHUDState automatic;
    automatic.setHeightText(QStringLiteral("1820 px"));
    automatic.setIsAutoScrolling(true);
    automatic.setStatusText(QStringLiteral("自动滚动中 · 到底自动完成"));
    sink.render(new ScrollHudPanel(&automatic, nothing, nothing, nothing), std::nullopt,
                QStringLiteral("scroll-hud-auto"));

    // The preview sizes itself to the panel height it is given.
    auto *preview = new ScrollPreviewWindow(&manual, 420);
    sink.render(preview, preview->size(), QStringLiteral("scroll-preview"));
}
