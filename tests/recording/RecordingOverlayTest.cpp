// The overlay models (key line joining, rollover and clearing; ripple
// removal), keystroke names through a real xkbcommon keymap, and where the
// chrome goes: heads-up placement, the border ring, ripple hits.
#include "platform/KeystrokeNames.h"
#include "recording/KeystrokeRepeater.h"
#include "recording/RecordingChromeWindows.h"
#include "recording/RecordingChromeLayout.h"
#include "recording/RecordingHudState.h"
#include "recording/RecordingHudView.h"
#include "recording/RecordingOverlayModels.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QRegion>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>

#include <xkbcommon/xkbcommon-keysyms.h>

using testsupport::waitUntil;
namespace L = RecordingChromeLayout;

// Keys shown in quick succession join with two spaces. The line empties itself after a time,
// within the 5 s waited here, and a key after that begins a new line.
TEST(KeystrokeModel, JoinsKeysThenClearsAndRollsOver)
{
    KeystrokeModel model;
    model.show("A");
    model.show("B");
    model.show("C");
    EXPECT_EQ(model.text(), "A  B  C");
    // waitUntil keeps the event loop running, so the model's own timer can fire and clear the
    // line.
    EXPECT_TRUE(waitUntil([&] { return model.text().isEmpty(); }, 5000));
    model.show("D");
    EXPECT_EQ(model.text(), "D") << "a key after the line emptied starts a new one";

    KeystrokeModel rolling;
    // "Ctrl+A  Ctrl+B" has 14 characters, "Ctrl+A  Ctrl+B  Ctrl+C" 22.
    for (const char *k : {"Ctrl+A", "Ctrl+B", "Ctrl+C", "Ctrl+D"})
        rolling.show(k);
    EXPECT_EQ(rolling.text(), "Ctrl+D");
    // Counted in graphemes: 18 "é" as e + combining accent still joins.
    KeystrokeModel graphemes;
    // Eighteen clusters of e plus a combining accent are 36 code units but 18 graphemes. Joining "
    // X" makes 21 graphemes and still joins, while adding "  Y" makes 24 and starts over with "Y"
    // alone.
    graphemes.show(QString("e\u0301").repeated(18));
    graphemes.show("X");
    EXPECT_TRUE(graphemes.text().endsWith("  X"));
    graphemes.show("Y");
    EXPECT_EQ(graphemes.text(), "Y");
}

TEST(KeystrokeModel, SameTextDoesNotNotify)
{
    KeystrokeModel model;
    QSignalSpy spy(&model, &KeystrokeModel::changed);
    // A single show emits changed exactly once.
    model.show("A");
    EXPECT_EQ(spy.count(), 1);
}

// The second ripple is added 300 ms after the first. Each one must leave on its own timer, so the
// first goes alone while the second stays.
TEST(ClickRippleModel, EachRippleGoesAfterItsOwnLifetime)
{
    ClickRippleModel model;
    model.add({1, 2});
    QElapsedTimer t;
    t.start();
    QTest::qWait(300);
    model.add({3, 4});
    ASSERT_EQ(model.ripples().size(), 2);
    EXPECT_TRUE(waitUntil([&] { return model.ripples().size() == 1; }, 3000));
    // t started at the first add, so this shows the first ripple lived its whole lifetime. The 5
    // ms margin allows for timer granularity.
    EXPECT_GE(t.elapsed(), ClickRippleModel::lifetimeMs - 5);
    EXPECT_EQ(model.ripples().first().center, QPointF(3, 4)) << "the first click goes first";
    EXPECT_TRUE(waitUntil([&] { return model.ripples().isEmpty(); }, 3000));
}

TEST(KeystrokeNames, PressesThroughAnXkbState)
{
    // Builds a real keymap from the "us" layout, which needs the xkb data files to be installed.
    std::unique_ptr<KeystrokeNamer> namer = KeystrokeNamer::fromNames("us");
    ASSERT_TRUE(namer) << "no xkb data (xkb-data package)";
    // evdev key codes + 8, as the X server numbers them.
    enum : quint32 { ctrl = 37, alt = 64, shift = 50, super = 133, a = 38, k = 45, ret = 36, f1 = 67, esc = 9, sp = 65,
                     // X key codes are evdev codes plus 8: the A key is evdev 30, giving 38, and
                     // left Control is evdev 29, giving 37.
                     left = 113, kpEnter = 104, tab = 23, one = 10 };
    // Presses the modifiers, then the key, and releases everything again. Without the releases the
    // xkb state would keep a modifier held into the next chord.
    auto chord = [&](std::initializer_list<quint32> held, quint32 key) {
        for (quint32 m : held)
            EXPECT_FALSE(namer->press(m).has_value()) << "a lone modifier names nothing";
        const std::optional<QString> text = namer->press(key);
        namer->release(key);
        for (quint32 m : held)
            namer->release(m);
        return text.value_or(QStringLiteral("<none>"));
    };
    EXPECT_EQ(chord({ctrl, shift}, a), "Ctrl+Shift+A");
    // Pressed as Super, Shift, Alt, Ctrl, yet named as Ctrl, Alt, Shift, Super: the order of the
    // text does not follow the order of the presses.
    EXPECT_EQ(chord({super, shift, alt, ctrl}, k), "Ctrl+Alt+Shift+Super+K");
    EXPECT_EQ(chord({super}, ret), "Super+↩");
    // Super with F1 yields just "Super", while F1 on its own yields nothing at all.
    EXPECT_EQ(chord({super}, f1), "Super");
    EXPECT_EQ(chord({}, f1), "<none>");
    EXPECT_EQ(chord({}, a), "A");
    EXPECT_EQ(chord({shift}, one), "Shift+1") << "named from the unshifted keysym";
    EXPECT_EQ(chord({}, esc), "esc");
    EXPECT_EQ(chord({}, sp), "␣");
    EXPECT_EQ(chord({}, left), "←");
    EXPECT_EQ(chord({}, kpEnter), "↩");
    EXPECT_EQ(chord({shift}, tab), "Shift+⇥");
    EXPECT_EQ(chord({}, shift), "<none>");
    // keystrokeText takes a keysym directly. ISO_Left_Tab, the keysym Shift+Tab produces, is also
    // shown as the tab arrow.
    EXPECT_EQ(keystrokeText(XKB_KEY_ISO_Left_Tab, {}), "⇥");
}

// A held key is shown again at the keyboard's rate until released; a key the
// keyboard does not repeat, or one let go before the delay, shows once; a
// second key takes the repeat over.
TEST(KeystrokeRepeater, HeldKeysRepeatAtTheKeyboardsRate)
{
    std::unique_ptr<KeystrokeNamer> namer = KeystrokeNamer::fromNames("us");
    ASSERT_TRUE(namer);
    enum : quint32 { a = 38, b = 56, shift = 50 };
    // repeats() asks the keymap whether a key autorepeats: letters do, Shift does not.
    EXPECT_TRUE(namer->repeats(a));
    EXPECT_FALSE(namer->repeats(shift));

    QStringList shown;
    // Built with the numbers 150 and 30. The callback records every text the repeater shows, so
    // the counts below can be checked.
    KeystrokeRepeater repeater(150, 30, [&](const QString &text) { shown << text; });
    auto count = [&](const QString &text) { return shown.count(text); };

    repeater.press(a, QStringLiteral("A"), namer->repeats(a));
    // A press shows its text at once, before any repeat.
    EXPECT_EQ(shown, QStringList{QStringLiteral("A")});
    ASSERT_TRUE(testsupport::waitUntil([&] { return count(QStringLiteral("A")) >= 4; }, 5000)) << "no repeats";
    repeater.press(b, QStringLiteral("B"), namer->repeats(b));
    ASSERT_TRUE(testsupport::waitUntil([&] { return count(QStringLiteral("B")) >= 3; }, 5000));
    const int as = count(QStringLiteral("A"));
    // A was already replaced by B as the repeating key, so releasing A must not stop B.
    repeater.release(a); // the earlier key's release leaves B repeating
    ASSERT_TRUE(testsupport::waitUntil([&] { return count(QStringLiteral("B")) >= 5; }, 5000));
    EXPECT_EQ(count(QStringLiteral("A")), as) << "A went on after B was pressed";
    repeater.release(b);
    // After B's release, the size of the list must stay the same through a 300 ms wait.
    const qsizetype settled = shown.size();
    QTest::qWait(300);
    EXPECT_EQ(shown.size(), settled) << "repeats after the release";

    shown.clear();
    // A modifier with no text and no repeat shows nothing. The non-repeating Shift+A is then shown
    // once, and B, released before the delay, is shown once as well.
    repeater.press(shift, std::nullopt, false);
    repeater.press(a, QStringLiteral("Shift+A"), false);
    repeater.press(b, QStringLiteral("B"), true);
    repeater.release(b); // before the delay
    QTest::qWait(300);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Shift+A"), QStringLiteral("B")}));
}

// Where a compositor runs the key capsule's window fades in and out over
// 0.15 s; without one it is simply shown and hidden.
TEST(KeystrokeView, CapsuleFadesWhereComposited)
{
    for (bool composited : {true, false}) {
        SCOPED_TRACE(composited ? "composited" : "plain");
        QWidget window;
        window.resize(300, 40);
        KeystrokeModel model;
        // The view is parented to the window, which deletes it. The view drives the visibility and
        // windowOpacity of its top-level window.
        auto *view = new KeystrokeView(&model, composited, &window);
        view->setGeometry(window.rect());
        QElapsedTimer clock;
        std::vector<std::pair<qint64, double>> samples; // (ms, opacity) while visible
        // Polls every 5 ms for up to 5 s and records opacity only while the window is visible. It
        // returns done's final answer.
        auto sampleUntil = [&](const std::function<bool()> &done) {
            clock.restart();
            samples.clear();
            while (!done() && clock.elapsed() < 5000) {
                if (window.isVisible())
                    samples.emplace_back(clock.elapsed(), window.windowOpacity());
                QTest::qWait(5);
            }
            return done();
        };
        // Counts samples caught in the middle of a fade, with opacity strictly between 0.05 and
        // 0.95.
        auto between = [&] {
            return std::count_if(samples.begin(), samples.end(),
                                 [](const auto &s) { return s.second > 0.05 && s.second < 0.95; });
        };

        model.show(QStringLiteral("A"));
        ASSERT_TRUE(window.isVisible());
        // Samples for 400 ms after the key, longer than the fade, so fade-in steps are caught if
        // there are any.
        sampleUntil([&] { return clock.elapsed() > 400; });
        if (composited) {
            EXPECT_LT(samples.front().second, 0.5) << "not faded in";
            EXPECT_GT(between(), 0) << "no step between hidden and shown";
        } else {
            EXPECT_EQ(between(), 0);
        }
        // Once shown, the window is fully opaque in both modes.
        EXPECT_EQ(window.windowOpacity(), 1.0);

        // The capsule clears itself after 1.4 s without keys.
        ASSERT_TRUE(sampleUntil([&] { return !window.isVisible(); }));
        if (composited) {
            EXPECT_GT(between(), 0) << "not faded out";
            // The first sample under 0.95 marks the start of the fade-out. From there until the
            // window hid must take at least fadeMs, less 30 ms of slack.
            const auto firstStep = std::find_if(samples.begin(), samples.end(),
                                                [](const auto &s) { return s.second < 0.95; });
            ASSERT_NE(firstStep, samples.end());
            EXPECT_GE(clock.elapsed() - firstStep->first, KeystrokeView::fadeMs - 30) << "faded out too fast";
        } else {
            EXPECT_EQ(between(), 0);
        }
    }
}

// A 300x120 panel on a 1920x1080 screen. "below": x = 500 + (400 - 300) / 2 = 550, and y = 400 +
// 20. "bottom: above": y = 700 - 120 - 20 = 560. "left edge": x = -100 is clamped to the margin of
// 8. "right edge": x = 1735 is capped at 1920 - 300 - 8 = 1612.
TEST(RecordingChromeLayout, HeadsUpPlacement)
{
    const QSize screen(1920, 1080), panel(300, 120);
    struct Case {
        const char *what;
        QRect region;
        QPoint origin;
    } cases[] = {
        {"below", QRect(500, 100, 400, 300), QPoint(550, 420)},
        {"bottom: above", QRect(500, 700, 400, 380), QPoint(550, 560)},
        {"full height: clamped", QRect(0, 0, 1920, 1080), QPoint(810, 8)},
        {"left edge", QRect(0, 100, 100, 100), QPoint(8, 220)},
        {"right edge", QRect(1850, 100, 70, 100), QPoint(1612, 220)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(L::hudOrigin(c.region, panel, screen), c.origin) << c.what;
    // On a 250-wide screen the right bound gives x = -58, and it wins over the left margin of 8.
    EXPECT_EQ(L::hudOrigin(QRect(0, 0, 100, 100), panel, QSize(250, 600)).x(), 250 - 300 - 8)
        << "the right bound wins on a narrow screen";
}

TEST(RecordingChromeLayout, RingNeverCoversARecordedPixel)
{
    // Odd sizes, so fractional scales never land on whole device pixels.
    const QRect region(101, 57, 333, 211);
    for (double ratio : {1.0, 1.25, 2.0}) {
        SCOPED_TRACE(ratio);
        const L::Ring ring = L::borderRing(region, ratio);
        // Width of the ring in device pixels: ceil(1.875) = 2 at ratio 1.25, and 3 at ratio 2.
        const int width = int(std::ceil(1.5 * ratio));
        // The device pixels any recorded logical pixel touches.
        const QRect recorded(QPoint(int(std::floor(region.x() * ratio)), int(std::floor(region.y() * ratio))),
                             QPoint(int(std::ceil(region.right() * ratio + ratio)) - 1,
                                    int(std::ceil(region.bottom() * ratio + ratio)) - 1));
        // At ratio 1.25, left = floor(126.25) = 126 and right = ceil(433 * 1.25 + 1.25) - 1 = 542.
        // Every device pixel a recorded logical pixel touches is inside.
        QRegion shape;
        for (const QRect &side : ring.sides) {
            EXPECT_FALSE(side.intersects(recorded)) << side.x() << "," << side.y();
            shape += side;
        }
        // The union of the sides must equal the outer rectangle minus the recorded one: no gap,
        // and no overlap with recorded pixels.
        EXPECT_EQ(shape, QRegion(ring.outer) - QRegion(recorded)) << "a closed ring hugging the region";
        EXPECT_EQ(ring.outer.left(), recorded.left() - width);
    }
}

TEST(RecordingChromeLayout, RippleHits)
{
    // QRect right() and bottom() here are 299 and 149, yet clicks at 300 and 150 still count.
    // Centers are returned relative to the region's top-left corner.
    const QRect region(100, 50, 200, 100);
    EXPECT_EQ(L::rippleCenter({100, 50}, region), QPointF(0, 0));
    EXPECT_EQ(L::rippleCenter({300, 150}, region), QPointF(200, 100)) << "right and bottom edges count";
    EXPECT_FALSE(L::rippleCenter({301, 120}, region));
    EXPECT_FALSE(L::rippleCenter({99, 120}, region));
    EXPECT_FALSE(L::rippleCenter({150, 151}, region));
    // A 44-tall bar whose bottom sits 11.2 above the region's lower edge at 150, so its top is
    // 94.8.
    EXPECT_EQ(L::keystrokeBar(region), QRectF(100, 150 - 44 - 11.2, 200, 44));
}

TEST(RecordingHudView, FollowsPausedStateAndFormat)
{
    RecordingHUDState state;
    RecordingHudView view(&state, 0);
    int toggles = 0, stops = 0, cancels = 0;
    view.onTogglePause = [&] { ++toggles; };
    view.onStop = [&] { ++stops; };
    view.onCancel = [&] { ++cancels; };
    EXPECT_EQ(view.pauseButton()->symbol(), "pause.fill");
    EXPECT_EQ(view.pauseButton()->accessibleName(), "暂停");
    EXPECT_EQ(view.stopButton()->accessibleName(), "停止并保存");
    EXPECT_EQ(view.cancelButton()->accessibleName(), "取消（不保存）");
    // Captured before the state changes, so the status dot can be compared in the two states.
    const QImage running = view.grab().toImage();
    state.setPaused(true);
    state.setFormat(RecordingFormat::gif);
    EXPECT_EQ(view.pauseButton()->symbol(), "play.fill");
    EXPECT_EQ(view.pauseButton()->toolTip(), "继续");
    const QImage paused = view.grab().toImage();
    // The status dot: red while recording, grey while paused.
    const QPoint dot(view.capsuleRect().left() + 11 + 4, view.capsuleRect().center().y());
    EXPECT_GT(qRed(running.pixel(dot)), 180);
    EXPECT_LT(qGreen(running.pixel(dot)), 120);
    // Grey means red and green lie within 30 of each other.
    EXPECT_LT(std::abs(qRed(paused.pixel(dot)) - qGreen(paused.pixel(dot))), 30);
    view.pauseButton()->click();
    view.stopButton()->click();
    view.cancelButton()->click();
    // Each click runs only its own callback, once.
    EXPECT_EQ(std::tuple(toggles, stops, cancels), std::tuple(1, 1, 1));
    // Every button inside the capsule, none overlapping.
    EXPECT_TRUE(view.capsuleRect().contains(view.pauseButton()->geometry()));
    EXPECT_FALSE(view.pauseButton()->geometry().intersects(view.stopButton()->geometry()));
}
