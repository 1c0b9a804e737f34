// The recording time line as plain arithmetic: which samples reach the file,
// at which file time, and how long the last frame is held at stop.
#include "recording/RecordingTimeline.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr qint64 s = 1000000; // one second in µs
constexpr qint64 frame = s / 30;
constexpr qint64 base = 1000 * s; // raw clock values are far from zero

enum class Kind { video, audio, pause, resume };
using Fate = RecordingTimeline::AudioFate;
struct Step {
    Kind kind;
    qint64 raw = 0;                 // offset from `base`
    std::optional<qint64> expected; // file time, or dropped
    Fate fate = Fate::keep;         // audio
};
struct Case {
    std::string name;
    std::vector<Step> steps;
    qint64 stopAt;                  // offset from `base`
    std::optional<qint64> extension;
};

Step video(qint64 raw, std::optional<qint64> at) { return {Kind::video, raw, at}; }
Step audio(qint64 raw, qint64 at) { return {Kind::audio, raw, at, Fate::keep}; }
Step audioDropped(qint64 raw) { return {Kind::audio, raw, std::nullopt, Fate::drop}; }
Step audioWaits(qint64 raw) { return {Kind::audio, raw, std::nullopt, Fate::wait}; }
Step pauseStep() { return {Kind::pause, 0, std::nullopt}; }
Step resumeStep() { return {Kind::resume, 0, std::nullopt}; }

} // namespace

TEST(RecordingTimeline, Cases)
{
    const std::vector<Case> cases = {
        {"audio waits for the first frame; what was captured before it is dropped",
         {audioWaits(150000), video(100000, 0), audioDropped(0), audioDropped(50000), audio(150000, 50000),
          video(100000 + frame, frame)},
         100000 + frame, std::nullopt},
        {"late audio of before a pause keeps its place after the pause is closed",
         {video(0, 0), video(s, s), pauseStep(), audio(s + 10000, s + 10000), audioDropped(2 * s), resumeStep(),
          audioWaits(4 * s), video(5 * s, s + frame), audio(s + 20000, s + 20000), audioDropped(s + frame + 1),
          audioDropped(5 * s - 1), audio(5 * s, s + frame), audio(6 * s, 2 * s + frame)},
         6 * s, 2 * s + frame},
        {"a 5 s pause at 30 fps leaves one frame interval",
         {video(0, 0), video(frame, frame), video(2 * frame, 2 * frame), pauseStep(), video(3 * frame, std::nullopt),
          video(2 * s, std::nullopt), resumeStep(), video(2 * frame + 5 * s, 3 * frame),
          video(3 * frame + 5 * s, 4 * frame)},
         3 * frame + 5 * s, std::nullopt},
        {"two pauses add up",
         {video(0, 0), pauseStep(), resumeStep(), video(2 * s, frame), video(2 * s + frame, 2 * frame), pauseStep(), resumeStep(),
          video(5 * s, 3 * frame), video(5 * s + frame, 4 * frame)},
         6 * s, 4 * frame + (6 * s - 5 * s - frame)},
        {"audio between a resume and the next frame is dropped, audio after it is shifted",
         {video(0, 0), pauseStep(), audioDropped(s), resumeStep(), audioWaits(2 * s), video(3 * s, frame),
          audioDropped(2 * s), audio(3 * s + 10000, frame + 10000)},
         3 * s + frame, 2 * frame},
        {"two closed pauses: each stretch of audio keeps its own offset",
         {video(0, 0), pauseStep(), resumeStep(), video(2 * s, frame), pauseStep(), resumeStep(), video(5 * s, 2 * frame),
          audio(frame / 2, frame / 2), audioDropped(s), audio(2 * s + 1000, frame + 1000), audioDropped(4 * s),
          audio(5 * s + 1000, 2 * frame + 1000)},
         5 * s + frame, 3 * frame},
        {"a static screen is held until the stop",
         {video(0, 0), video(frame, frame)},
         11 * s, 11 * s},
        {"stop while paused ends one interval after the last frame",
         {video(0, 0), video(s, s), pauseStep(), video(s + frame, std::nullopt)},
         9 * s, s + frame},
        {"stop after a resume with no frame since still ends at the pause",
         {video(0, 0), pauseStep(), resumeStep()},
         4 * s, frame},
        {"a pause before the first frame cuts nothing",
         {pauseStep(), video(0, std::nullopt), video(frame, std::nullopt), resumeStep(), video(2 * s, 0),
          video(2 * s + frame, frame)},
         3 * s, s},
        {"no frame: nothing to write at stop",
         {audioWaits(0), pauseStep(), resumeStep()},
         s, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingTimeline timeline(30);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step &step = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            switch (step.kind) {
            case Kind::video:
                EXPECT_EQ(timeline.video(base + step.raw), step.expected);
                break;
            case Kind::audio: {
                const RecordingTimeline::AudioPlace place = timeline.audio(base + step.raw);
                EXPECT_EQ(place.fate, step.fate);
                if (step.fate == Fate::keep) {
                    EXPECT_EQ(place.at, *step.expected);
                }
                break;
            }
            case Kind::pause:
                timeline.pause();
                break;
            case Kind::resume:
                timeline.resume();
                break;
            }
        }
        EXPECT_EQ(timeline.extensionAt(base + c.stopAt), c.extension);
    }
}

TEST(RecordingTimeline, NoFrameMeansNotStarted)
{
    RecordingTimeline timeline(30);
    timeline.pause();
    EXPECT_FALSE(timeline.video(base).has_value());
    EXPECT_FALSE(timeline.started());
}

TEST(RecordingTimeline, PixelSizesAreTruncatedAndEven)
{
    struct Size { QRectF rect; double scale; QSize expected; };
    const std::vector<Size> sizes = {
        {QRectF(0, 0, 801.5, 600.25), 2, QSize(1602, 1200)},
        {QRectF(10, 10, 320, 240), 1, QSize(320, 240)},
        {QRectF(0, 0, 401, 301), 1, QSize(400, 300)},
        {QRectF(0, 0, 100.9, 50.9), 1.5, QSize(150, 76)},
        {QRectF(0, 0, 1, 1), 1, QSize(0, 0)},
    };
    for (const Size &size : sizes)
        EXPECT_EQ(recordingPixelSize(size.rect, size.scale), size.expected) << size.rect.width();
}

TEST(RecordingTimeline, BitRates)
{
    EXPECT_EQ(recordingBitRate(QSize(320, 240), 5), 2000000); // 384,000 by the formula
    EXPECT_EQ(recordingBitRate(QSize(1920, 1080), 7), 14515200);
    EXPECT_EQ(recordingBitRate(QSize(7680, 4320), 100), 3317760000LL); // beyond 32 bits
}
