// Dating sound by its stream's sample count and placing it on the time line:
// the server's stale first reports, jitter, drift and lost samples; sound
// that waits for the first frame, is cut by a pause and ends at the stop.
#include "recording/AudioClock.h"
#include "recording/RecordingAudioFeed.h"
#include "recording/RecordingTimeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int rate = 48000;
constexpr qint64 ms = 1000;
constexpr qint64 frame = 1000000 / 30;
constexpr qint64 base = 5000 * 1000 * ms; // raw clock values are far from zero
constexpr int fragment = 960;            // 20 ms

qint64 usOf(qint64 samples) { return samples * 1000000 / rate; }

} // namespace

TEST(AudioClock, SettlesOnTheLatestOfTheStaleFirstReportsThenIgnoresJitter)
{
    // The server dates the first fragments up to 100 ms too early, then
    // right (263 ms after the stream's zero) with ±3 ms of noise.
    const qint64 truth = base + 263 * ms;
    AudioClock clock(rate, 300 * ms, frame);
    std::mt19937 random(7);
    std::uniform_int_distribution<qint64> noise(-3 * ms, 3 * ms);
    qint64 worst = 0;
    for (int n = 0; n < 500; ++n) {
        const qint64 position = qint64(n) * fragment;
        const qint64 arrived = truth + usOf(position) + 20 * ms;
        const qint64 stale = n < 5 ? (5 - n) * 20 * ms : 0;
        clock.observe(position, truth + usOf(position) - stale + (n < 5 ? 0 : noise(random)), arrived);
        if (clock.settled())
            worst = std::max(worst, std::abs(clock.timeOf(position) - (truth + usOf(position))));
    }
    EXPECT_TRUE(clock.settled());
    EXPECT_LE(worst, 3 * ms);
}

TEST(AudioClock, FollowsDriftAndJumpsOnlyForLastingDifferences)
{
    struct Case {
        const char *name;
        double ppm;          // sound card clock against the system's
        qint64 jumpAt;       // fragment from which samples were lost (0: none)
        qint64 lost;         // µs
        qint64 within;       // final error allowed
    };
    const std::vector<Case> cases = {
        {"steady", 0, 0, 0, 1 * ms},
        {"a card 100 ppm fast over five minutes", 100, 0, 0, 2 * ms},
        {"50 ms lost by the server", 0, 1000, 50 * ms, 1 * ms},
        {"one stray report changes nothing", 0, 0, 0, 1 * ms},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AudioClock clock(rate, 300 * ms, frame);
        const int count = 15000; // 300 s
        qint64 error = 0;
        for (int n = 0; n < count; ++n) {
            const qint64 position = qint64(n) * fragment;
            double t = double(base) + double(usOf(position)) * (1.0 - c.ppm * 1e-6);
            if (c.jumpAt && n >= c.jumpAt)
                t += double(c.lost);
            qint64 measured = qint64(std::llround(t));
            if (std::string(c.name).rfind("one stray", 0) == 0 && n == 7000)
                measured += 200 * ms;
            clock.observe(position, measured, measured + 5 * ms);
            error = clock.timeOf(position) - measured;
        }
        EXPECT_LE(std::abs(error), c.within);
    }
}

TEST(AudioClock, WithoutReportsTheArrivalStandsIn)
{
    AudioClock clock(rate, 300 * ms, frame);
    clock.observe(0, std::nullopt, base);
    EXPECT_EQ(clock.timeOf(rate), base + 1000 * ms);
}

namespace {

struct Written {
    int frames;
    qint64 at;
    float first;
};

// Fragments of a counting signal (sample i has the value i) dated exactly.
struct Fixture {
    RecordingTimeline timeline{30};
    std::vector<Written> written;
    RecordingAudioFeed feed{rate, frame, [this](const float *samples, int frames, qint64 at) {
                                written.push_back({frames, at, samples[0]});
                            }};
    qint64 zero = base; // the stream's sample 0
    qint64 next = 0;
    qint64 now = base + 3600 * 1000 * ms; // everything delivered has been played

    void deliver(int fragments)
    {
        for (int i = 0; i < fragments; ++i) {
            std::vector<float> samples(size_t(fragment) * 2);
            for (int k = 0; k < fragment; ++k)
                samples[size_t(k) * 2] = samples[size_t(k) * 2 + 1] = float(next + k);
            const qint64 at = zero + usOf(next);
            feed.add(std::move(samples), next, at, at + 20 * ms, timeline, now);
            next += fragment;
        }
    }
    qint64 writtenFrames() const
    {
        qint64 n = 0;
        for (const Written &w : written)
            n += w.frames;
        return n;
    }
};

} // namespace

TEST(RecordingAudioFeed, WaitsForTheClockAndTheFirstFrameThenTrimsToIt)
{
    Fixture f;
    f.deliver(10); // 200 ms: the clock is not settled yet, and there is no frame
    EXPECT_TRUE(f.written.empty());
    f.timeline.video(base + 150 * ms);
    f.deliver(10);
    ASSERT_FALSE(f.written.empty());
    // The first sample written is the one captured at the first frame, at file time 0.
    EXPECT_EQ(f.written.front().at, 0);
    EXPECT_NEAR(f.written.front().first, float(rate * 150 / 1000), 48);
    // Nothing is left out or doubled after it.
    EXPECT_NEAR(double(f.writtenFrames()), double(20 * fragment - rate * 150 / 1000), 48);
    for (size_t i = 1; i < f.written.size(); ++i)
        EXPECT_NEAR(double(f.written[i].at), double(f.written[i - 1].at + usOf(f.written[i - 1].frames)), 1);
}

TEST(RecordingAudioFeed, PausesCutTheSameMomentsAsThePictureAndTheStopEndsTheSound)
{
    Fixture f;
    f.timeline.video(base);
    f.deliver(25);                        // 0–500 ms
    f.timeline.video(base + 400 * ms);    // last frame before the pause
    f.timeline.pause();
    f.feed.flush(f.timeline, f.now);
    f.deliver(25);                        // 500–1000 ms: paused
    f.timeline.resume();
    f.deliver(10);                        // 1000–1200 ms: waits for the next frame
    const size_t before = f.written.size();
    f.feed.endAt(base + 1150 * ms);       // the stop
    f.timeline.video(base + 1100 * ms);   // closes the pause: 1100 ms raw is file time 400 ms + one frame
    f.feed.flush(f.timeline, f.now);
    f.deliver(10);
    f.feed.finish(f.timeline);
    ASSERT_GT(f.written.size(), before);
    const Written &after = f.written[before];
    EXPECT_NEAR(double(after.at), double(400 * ms + frame), 1000);
    EXPECT_NEAR(after.first, float(rate * 1100 / 1000), 48);
    // From there on without a seam, up to the stop.
    qint64 frames = 0;
    for (size_t i = before; i < f.written.size(); ++i) {
        EXPECT_NEAR(double(f.written[i].at), double(after.at + usOf(frames)), 1);
        EXPECT_EQ(f.written[i].first, after.first + float(frames));
        frames += f.written[i].frames;
    }
    EXPECT_NEAR(double(frames), double(rate * 50 / 1000), 48);
    ASSERT_TRUE(f.feed.reached().has_value());
    EXPECT_GE(*f.feed.reached(), base + 1150 * ms);
}

TEST(RecordingAudioFeed, SoundDatedAheadWaitsUntilItsTimeSoTheStopStillEndsIt)
{
    // A monitor of a sink that renders ahead hands out sound that plays later.
    Fixture f;
    f.timeline.video(base);
    f.now = base + 500 * ms;
    f.deliver(40); // 0–800 ms, at 500 ms
    EXPECT_NEAR(double(f.writtenFrames()), double(rate / 2), 48);
    f.feed.endAt(base + 520 * ms);
    f.feed.finish(f.timeline);
    EXPECT_NEAR(double(f.writtenFrames()), double(rate * 520 / 1000), 48);
}
