// The dispatch table of the twelve actions, with stand-ins for the services.
#include "app/ActionDispatcher.h"
#include "decor/TemplateModel.h"
#include "decor/WatermarkModel.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Builds a Services whose callbacks log their names into calls, in call order, and answer from the
// fields above. Each test gets a fresh Recorder, so a list compares exactly what one perform()
// did.
struct Recorder
{
    bool permission = true;
    bool recording = false;
    bool templateAutoApply = true;
    bool watermarkAutoApply = true;
    std::optional<TemplateModel> defaultTemplate;
    std::optional<WatermarkModel> defaultWatermark;

    QStringList calls;
    QList<CaptureOptions> captures;
    QStringList toasts;
    // The outer optional stays empty until openSettings runs. The inner one holds the section it
    // was given, so "never called" and "called with no section" differ.
    std::optional<std::optional<SettingsSection>> openedSection;

    ActionDispatcher::Services services()
    {
        ActionDispatcher::Services s;
        // Logged so tests can see whether the permission check came first, or came at all.
        s.ensureScreenCapturePermission = [this] { calls << "permission"; return permission; };
        // Not logged, so calls shows only the services that act.
        s.isRecordingActive = [this] { return recording; };
        // Keeps each CaptureOptions it is given, so tests can check the flags and decorations an
        // action chose.
        s.captureArea = [this](CaptureOptions options) -> QCoro::Task<bool> {
            calls << "captureArea";
            captures << options;
            co_return false;
        };
        s.captureDelayed = [this]() -> QCoro::Task<void> { calls << "captureDelayed"; co_return; };
        s.startRuler = [this]() -> QCoro::Task<void> { calls << "startRuler"; co_return; };
        s.stopRecording = [this]() -> QCoro::Task<void> { calls << "stopRecording"; co_return; };
        s.startColorPicker = [this] { calls << "colorPicker"; };
        s.translateSelectedText = [this] { calls << "translateSelection"; };
        s.pinFromClipboard = [this] { calls << "pinFromClipboard"; };
        s.openSettings = [this](std::optional<SettingsSection> section) {
            calls << "openSettings";
            openedSection = section;
        };
        // Offers the default only while templateAutoApply is set. A Recorder with a default but
        // auto-apply off yields nullopt here.
        s.autoAppliedTemplate = [this] { return templateAutoApply ? defaultTemplate : std::nullopt; };
        s.autoAppliedWatermark = [this] { return watermarkAutoApply ? defaultWatermark : std::nullopt; };
        // Each toast is joined as "text|icon", so one comparison checks both, for example the
        // recording refusal with icon record.circle.
        s.showToast = [this](const QString &text, const QString &icon) { toasts << text + "|" + icon; };
        return s;
    }
};

// Holds the three booleans that tell the capture actions apart. Each case row states one triple,
// for example scrollingCapture as {false, true, false}.
struct Flags
{
    bool autoAI = false, autoEnterScroll = false, recordMode = false;
};

Flags flagsOf(const CaptureOptions &o)
{
    return {o.autoAI, o.autoEnterScroll, o.recordMode};
}

bool operator==(const Flags &a, const Flags &b)
{
    return a.autoAI == b.autoAI && a.autoEnterScroll == b.autoEnterScroll && a.recordMode == b.recordMode;
}

} // namespace

// Every capture action with the defaults (permission granted, not recording) must ask permission,
// then open the overlay once with only its own flag set.
TEST(ActionDispatcher, CaptureActionsOpenTheOverlayWithTheirOptions)
{
    struct Case { HotkeyAction action; Flags flags; };
    const Case cases[] = {
        {HotkeyAction::capture, {}},
        {HotkeyAction::captureWithAI, {true, false, false}},
        {HotkeyAction::scrollingCapture, {false, true, false}},
        {HotkeyAction::recordArea, {false, false, true}},
    };
    for (const Case &c : cases) {
        Recorder r;
        ActionDispatcher dispatcher(r.services());
        dispatcher.perform(c.action);
        // ASSERT rather than EXPECT, so captures.first() below is never reached on an empty list.
        // The action's raw value names the failing case.
        ASSERT_EQ(r.calls, (QStringList{"permission", "captureArea"})) << rawValue(c.action).toStdString();
        const CaptureOptions &o = r.captures.first();
        EXPECT_TRUE(flagsOf(o) == c.flags) << rawValue(c.action).toStdString();
        EXPECT_FALSE(o.templ || o.watermark || o.windowPickMode || o.colorPickMode || o.presetSelection);
        EXPECT_TRUE(o.contexts.isEmpty());
    }
}

TEST(ActionDispatcher, TemplateAndWatermarkCapturesPassTheDefaultOnlyWhenAutoApplyIsOn)
{
    TemplateModel templ;
    templ.name = QStringLiteral("技术分享");
    WatermarkModel watermark;
    watermark.name = QStringLiteral("原创作品");

    // Both defaults are present and auto-apply is on. The template action carries only the
    // template, and the watermark action carries only the watermark.
    Recorder on;
    on.defaultTemplate = templ;
    on.defaultWatermark = watermark;
    ActionDispatcher d1(on.services());
    d1.perform(HotkeyAction::captureWithTemplate);
    d1.perform(HotkeyAction::captureWithWatermark);
    ASSERT_EQ(on.captures.size(), 2);
    ASSERT_TRUE(on.captures[0].templ);
    EXPECT_EQ(on.captures[0].templ->name, templ.name);
    EXPECT_FALSE(on.captures[0].watermark);
    ASSERT_TRUE(on.captures[1].watermark);
    EXPECT_EQ(on.captures[1].watermark->id, watermark.id);
    EXPECT_FALSE(on.captures[1].templ);

    // The template default is present but auto-apply is off, and there is no watermark default.
    // Both captures still run (size 2), just undecorated.
    Recorder off;
    off.defaultTemplate = templ;
    off.templateAutoApply = false;
    ActionDispatcher d2(off.services());
    d2.perform(HotkeyAction::captureWithTemplate);
    d2.perform(HotkeyAction::captureWithWatermark); // auto-apply on, but no default watermark
    ASSERT_EQ(off.captures.size(), 2);
    EXPECT_FALSE(off.captures[0].templ);
    EXPECT_FALSE(off.captures[1].watermark);
}

// recordArea is left out here, because while recording it stops the recording instead; see the
// next test. Permission is granted, so the refusal is what stops each capture.
TEST(ActionDispatcher, GuardedCapturesAreRefusedWhileRecording)
{
    for (HotkeyAction action : {HotkeyAction::capture, HotkeyAction::captureWithTemplate,
                                HotkeyAction::captureWithWatermark, HotkeyAction::captureWithAI,
                                HotkeyAction::scrollingCapture}) {
        Recorder r;
        r.recording = true;
        ActionDispatcher dispatcher(r.services());
        dispatcher.perform(action);
        EXPECT_TRUE(r.captures.isEmpty()) << rawValue(action).toStdString();
        // Exactly one toast per action, with its icon.
        EXPECT_EQ(r.toasts, QStringList{QStringLiteral("录制进行中 · 请先停止录制|record.circle")});
    }
}

TEST(ActionDispatcher, RecordAreaStopsARunningRecordingWithoutGuardOrToast)
{
    Recorder r;
    r.recording = true;
    ActionDispatcher dispatcher(r.services());
    dispatcher.perform(HotkeyAction::recordArea);
    // Only stopRecording is logged, so this path does not even ask for screen-capture permission.
    EXPECT_EQ(r.calls, QStringList{"stopRecording"});
    EXPECT_TRUE(r.toasts.isEmpty());
}

// Recording is on as well, to show which check wins: only "permission" is logged and no toast
// appears.
TEST(ActionDispatcher, MissingPermissionEndsTheTaskSilently)
{
    Recorder r;
    r.permission = false;
    r.recording = true;
    ActionDispatcher dispatcher(r.services());
    dispatcher.perform(HotkeyAction::capture);
    EXPECT_EQ(r.calls, QStringList{"permission"});
    EXPECT_TRUE(r.toasts.isEmpty()); // the permission check comes before the recording refusal
}

// Each of these six runs its own service once. Nothing else is logged: no permission request and
// no capture.
TEST(ActionDispatcher, OtherActionsCallTheirServiceDirectly)
{
    struct Case { HotkeyAction action; const char *call; };
    const Case cases[] = {
        {HotkeyAction::delayedCapture, "captureDelayed"},   {HotkeyAction::ruler, "startRuler"},
        {HotkeyAction::colorPicker, "colorPicker"},         {HotkeyAction::translateSelection, "translateSelection"},
        {HotkeyAction::pinClipboard, "pinFromClipboard"},   {HotkeyAction::history, "openSettings"},
    };
    for (const Case &c : cases) {
        Recorder r;
        r.recording = true; // these carry their own guard, if any
        ActionDispatcher dispatcher(r.services());
        dispatcher.perform(c.action);
        EXPECT_EQ(r.calls, QStringList{QLatin1String(c.call)}) << rawValue(c.action).toStdString();
        EXPECT_TRUE(r.toasts.isEmpty());
    }
    // A second run for history with a fresh Recorder checks the section it opens, not just the
    // call.
    Recorder r;
    ActionDispatcher dispatcher(r.services());
    dispatcher.perform(HotkeyAction::history);
    // Matches only if openSettings ran (outer value set) with the history section (inner value
    // set).
    EXPECT_EQ(r.openedSection, std::optional<std::optional<SettingsSection>>(SettingsSection::history));
}
