// The record-mode bar over a real settings manager: MP4-only chips come and
// go with the format without changing their values, the frame-rate presets
// follow the format, the steppers cycle and show their values, off-list
// values step to the first preset, every click is stored at once, and the
// start button calls back (or does nothing without a callback).
#include "core/SecretStore.h"
#include "core/SettingsManager.h"
#include "core/UserDefaults.h"
#include "editor/toolbar/PropertyChips.h"
#include "editor/toolbar/RecordingConfigBar.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

struct BarFixture {
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    InMemorySecretStore secrets;
    std::unique_ptr<SettingsManager> settings;
    BarFixture()
    {
        testsupport::isolateXdgDirs(dir);
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.json")));
        settings = std::make_unique<SettingsManager>(*defaults, secrets);
        RecordingConfigBar::setSettingsManager(settings.get());
    }
    ~BarFixture() { RecordingConfigBar::setSettingsManager(nullptr); }
    RecordingSettings stored() const
    {
        // A second manager reads what was written to disk.
        UserDefaults again(dir.filePath(QStringLiteral("defaults.json")));
        InMemorySecretStore s;
        return SettingsManager(again, s).settings().recording;
    }
};

TEST(RecordingConfigBar, FormatHidesMp4OnlyChipsAndKeepsTheirValues)
{
    BarFixture f;
    f.settings->update([](AppSettings &s) { s.recording.systemAudio = true; });
    RecordingConfigBar bar({});
    bar.show();
    auto visible = [&](const char *k) { return bar.toggle(QStringLiteral("recording.") + k)->isVisible(); };
    EXPECT_TRUE(visible("systemAudio") && visible("microphone") && visible("showKeystrokes"));
    bar.formatChoice()->choose(1);
    EXPECT_EQ(f.settings->settings().recording.format, RecordingFormat::gif);
    EXPECT_FALSE(visible("systemAudio") || visible("microphone") || visible("showKeystrokes"));
    EXPECT_TRUE(visible("showCursor") && visible("showClicks"));
    bar.formatChoice()->choose(0);
    EXPECT_TRUE(visible("systemAudio"));
    EXPECT_TRUE(bar.toggle("recording.systemAudio")->isOn()) << "hiding must not change the value";
}

TEST(RecordingConfigBar, FrameRatePresetsFollowTheFormat)
{
    BarFixture f;
    RecordingConfigBar bar({});
    bar.show();
    bar.formatChoice()->choose(1);
    ValueStepperChip *gifFps = bar.stepper("recording.fps.gif");
    ASSERT_TRUE(gifFps->isVisible());
    EXPECT_FALSE(bar.stepper("recording.fps")->isVisible());
    EXPECT_EQ(gifFps->displayedValue(), "30") << "switching keeps the stored 30";
    gifFps->activate();
    EXPECT_EQ(f.settings->settings().recording.fps, 8);
    gifFps->activate();
    EXPECT_EQ(f.settings->settings().recording.fps, 10);
    bar.formatChoice()->choose(0);
    EXPECT_EQ(bar.stepper("recording.fps")->displayedValue(), "10");
    bar.stepper("recording.fps")->activate();
    EXPECT_EQ(f.settings->settings().recording.fps, 15);
    EXPECT_EQ(f.stored().fps, 15) << "stored at once";
}

TEST(RecordingConfigBar, SteppersCycleAndShowTheirValues)
{
    BarFixture f;
    RecordingConfigBar bar({});
    struct Case {
        const char *key;
        QStringList shown;
    } cases[] = {
        {"recording.countdownSeconds", {"3s", "5s", "10s", "关", "3s"}},
        {"recording.maxDurationMinutes", {"∞", "1m", "5m", "10m", "30m", "∞"}},
    };
    for (const Case &c : cases) {
        ValueStepperChip *chip = bar.stepper(c.key);
        ASSERT_TRUE(chip) << c.key;
        QStringList seen{chip->displayedValue()};
        for (int i = 1; i < c.shown.size(); ++i) {
            chip->activate();
            seen << chip->displayedValue();
        }
        EXPECT_EQ(seen, c.shown) << c.key;
    }
    f.settings->update([](AppSettings &s) { s.recording.countdownSeconds = 7; });
    EXPECT_EQ(bar.stepper("recording.countdownSeconds")->displayedValue(), "7s");
    bar.stepper("recording.countdownSeconds")->activate();
    EXPECT_EQ(f.settings->settings().recording.countdownSeconds, 0) << "off the list: the first preset";
    bar.toggle("recording.showClicks")->toggle();
    bar.qualityChoice()->choose(2);
    EXPECT_FALSE(f.stored().showClicks);
    EXPECT_EQ(f.stored().quality, RecordingQuality::light);
}

TEST(RecordingConfigBar, StartButtonCallsBackOrDoesNothing)
{
    BarFixture f;
    int starts = 0;
    RecordingConfigBar bar([&] { ++starts; });
    EXPECT_EQ(bar.startButton()->accessibleName(), "开始录制");
    bar.startButton()->click();
    EXPECT_EQ(starts, 1);
    RecordingConfigBar lone({});
    lone.startButton()->click(); // no callback: nothing happens, nothing breaks
    // Without settings the bar shows the defaults and drops edits.
    RecordingConfigBar::setSettingsManager(nullptr);
    RecordingConfigBar orphan({});
    EXPECT_EQ(orphan.stepper("recording.countdownSeconds")->displayedValue(), "3s");
    orphan.stepper("recording.countdownSeconds")->activate();
    EXPECT_EQ(orphan.stepper("recording.countdownSeconds")->displayedValue(), "3s");
}

} // namespace
