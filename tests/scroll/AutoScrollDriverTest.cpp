// The automatic scroller against a fake clock, pointer and wheel.
#include "scroll/AutoScrollDriver.h"

#include <gtest/gtest.h>

namespace {

struct Fake {
    qint64 now = 10000;
    QPoint pointer{5, 5};
    QList<QPoint> moves;
    int wheelClicks = 0;
    int wheelClicksOutside = 0;
    QRect region{100, 100, 400, 300};

    AutoScrollDriver::Environment environment()
    {
        return {[this] { return now; }, [this] { return pointer; },
                [this](QPoint p) {
                    moves << p;
                    pointer = p;
                },
                [this] {
                    ++wheelClicks;
                    if (!region.contains(pointer))
                        ++wheelClicksOutside;
                    return true;
                }};
    }
};

} // namespace

TEST(AutoScrollDriver, ScrollsSixTicksThenFindsTheBottom)
{
    Fake f;
    AutoScrollDriver d(f.region, f.environment());
    int bottoms = 0;
    d.onBottom = [&] {
        EXPECT_FALSE(d.isRunning());  // stopped before the callback
        ++bottoms;
    };
    d.start();
    ASSERT_EQ(f.moves.size(), 1);
    EXPECT_EQ(f.moves[0], f.region.center());
    int ticks = 0;
    while (bottoms == 0 && ticks < 50) {
        f.now += AutoScrollDriver::tickMs;
        d.tick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 6);
    EXPECT_EQ(f.wheelClicks, 5);
    EXPECT_EQ(bottoms, 1);
    d.tick();
    EXPECT_EQ(bottoms, 1);
    EXPECT_EQ(f.wheelClicks, 5);
}

TEST(AutoScrollDriver, BottomComesTwoPointTwoToTwoPointSixSecondsAfterTheLastGrowth)
{
    for (int growthAt : {0, 100, 250, 399, 1200, 3000, 4700}) {
        Fake f;
        AutoScrollDriver d(f.region, f.environment());
        const qint64 started = f.now;
        qint64 bottomAt = -1;
        d.onBottom = [&] { bottomAt = f.now; };
        d.start();
        // Millisecond by millisecond: the image grows every 100 ms and a last
        // time at `growthAt`; the timer ticks every 400 ms.
        for (qint64 t = 1; t < 10000 && bottomAt < 0; ++t) {
            f.now = started + t;
            if (t <= growthAt && (t % 100 == 0 || t == growthAt))
                d.noteGrowth();
            if (t % AutoScrollDriver::tickMs == 0)
                d.tick();
        }
        ASSERT_GE(bottomAt, 0) << growthAt;
        const qint64 quiet = bottomAt - (started + growthAt);
        EXPECT_GT(quiet, 2200) << growthAt;
        EXPECT_LE(quiet, 2600) << growthAt;
        EXPECT_GE(bottomAt - started, 2400);
    }
}

TEST(AutoScrollDriver, TakeoverIsReportedOnceAndStopsTheWheel)
{
    Fake f;
    f.pointer = QPoint(150, 150);
    AutoScrollDriver d(f.region, f.environment());
    int takeovers = 0;
    d.onTakeover = [&] { ++takeovers; };
    d.start();
    EXPECT_TRUE(f.moves.isEmpty());  // already inside: left where it is
    f.now += 400;
    d.tick();
    EXPECT_EQ(f.wheelClicks, 1);
    f.pointer = QPoint(50, 50);
    for (int i = 0; i < 3; ++i) {
        f.now += 400;
        d.tick();
    }
    EXPECT_EQ(takeovers, 1);
    EXPECT_FALSE(d.isRunning());
    EXPECT_EQ(f.wheelClicks, 1);
    EXPECT_EQ(f.wheelClicksOutside, 0);
}

TEST(AutoScrollDriver, RestartingAndStoppingFromOutside)
{
    Fake f;
    AutoScrollDriver d(f.region, f.environment());
    int callbacks = 0;
    d.onBottom = [&] { ++callbacks; };
    d.onTakeover = [&] { ++callbacks; };
    d.start();
    f.now += 2000;
    d.start();  // running: the clocks are not reset
    f.now += 400;
    d.tick();
    EXPECT_EQ(callbacks, 1);

    d.start();  // a new start: another 2.2 s before the bottom can be found
    f.now += 400;
    d.tick();
    EXPECT_TRUE(d.isRunning());
    d.stop();
    f.now += 5000;
    d.tick();
    EXPECT_EQ(callbacks, 1);
}
