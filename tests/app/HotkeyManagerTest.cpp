// HotkeyManager over a scripted backend: identifiers, refusals, replacement.
#include "app/HotkeyManager.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

struct FakeBackend : HotkeyBackend
{
    int installStatus = 0;
    int installCalls = 0;
    QSet<Hotkey> refused;          // combinations "another client" holds
    QList<quint32> attemptedIDs;
    QMap<quint64, Hotkey> live;    // ref → combination
    quint64 nextRef = 100;

    int installHandler() override
    {
        ++installCalls;
        return installStatus;
    }
    Registration registerHotkey(const Hotkey &hotkey, quint32 id) override
    {
        attemptedIDs << id;
        if (refused.contains(hotkey))
            return {0, 10};
        live.insert(nextRef, hotkey);
        return {nextRef++, 0};
    }
    void unregisterHotkey(quint64 ref) override { live.remove(ref); }
};

const Hotkey ctrlCmdA{0, Hotkey::controlKey | Hotkey::cmdKey};
const Hotkey cmdShiftX{7, Hotkey::cmdKey | Hotkey::shiftKey};
const Hotkey optD{2, Hotkey::optionKey};

struct HotkeyManagerTest : ::testing::Test
{
    FakeBackend *backend = new FakeBackend;
    HotkeyManager manager{std::unique_ptr<HotkeyBackend>(backend)};
    int pressed = 0;
    std::function<void()> count = [this] { ++pressed; };
};

} // namespace

TEST_F(HotkeyManagerTest, IdentifiersStartAtOneAndAreNeverReusedAfterRefusal)
{
    EXPECT_TRUE(manager.registerHotkey(ctrlCmdA, HotkeyAction::capture, count));
    backend->refused.insert(cmdShiftX);
    EXPECT_FALSE(manager.registerHotkey(cmdShiftX, HotkeyAction::colorPicker, count));
    EXPECT_TRUE(manager.registerHotkey(optD, HotkeyAction::translateSelection, count));

    EXPECT_EQ(backend->attemptedIDs, (QList<quint32>{1, 2, 3}));
    EXPECT_EQ(manager.entries().keys(), (QList<quint32>{1, 3})); // 2 was spent by the refusal
    EXPECT_FALSE(manager.registeredHotkey(HotkeyAction::colorPicker).has_value());
    EXPECT_EQ(manager.nextID(), 4u);
}

TEST_F(HotkeyManagerTest, ClearedShortcutRemovesWithoutTakingAnIdentifierOrInstalling)
{
    EXPECT_TRUE(manager.registerHotkey(Hotkey::cleared(), HotkeyAction::capture, count));
    EXPECT_EQ(backend->installCalls, 0);
    EXPECT_TRUE(backend->attemptedIDs.isEmpty());

    EXPECT_TRUE(manager.registerHotkey(ctrlCmdA, HotkeyAction::capture, count));
    EXPECT_EQ(backend->attemptedIDs, QList<quint32>{1});
    EXPECT_TRUE(manager.registerHotkey(Hotkey::cleared(), HotkeyAction::capture, count));
    EXPECT_TRUE(manager.entries().isEmpty());
    EXPECT_TRUE(backend->live.isEmpty());
}

TEST_F(HotkeyManagerTest, RebindingReplacesTheOldShortcut)
{
    ASSERT_TRUE(manager.registerHotkey(ctrlCmdA, HotkeyAction::capture, count));
    ASSERT_TRUE(manager.registerHotkey(optD, HotkeyAction::capture, count));
    EXPECT_EQ(manager.entries().size(), 1);
    EXPECT_EQ(manager.registeredHotkey(HotkeyAction::capture), optD);
    EXPECT_EQ(backend->live.values(), QList<Hotkey>{optD});
}

// A refused new shortcut must not cost the user the one that worked.
TEST_F(HotkeyManagerTest, RefusedRebindKeepsThePreviousShortcutWorking)
{
    ASSERT_TRUE(manager.registerHotkey(ctrlCmdA, HotkeyAction::capture, count));
    backend->refused.insert(optD);
    EXPECT_FALSE(manager.registerHotkey(optD, HotkeyAction::capture, count));

    EXPECT_EQ(manager.registeredHotkey(HotkeyAction::capture), ctrlCmdA);
    EXPECT_EQ(backend->live.values(), QList<Hotkey>{ctrlCmdA});
    backend->onPressed(manager.entries().firstKey());
    EXPECT_EQ(pressed, 1);
}

TEST_F(HotkeyManagerTest, PressRunsTheMatchingHandlerOnly)
{
    int captures = 0, pins = 0;
    manager.registerHotkey(ctrlCmdA, HotkeyAction::capture, [&] { ++captures; });
    manager.registerHotkey(optD, HotkeyAction::pinClipboard, [&] { ++pins; });
    backend->onPressed(2);
    backend->onPressed(2);
    backend->onPressed(99); // removed or never registered: nothing runs
    EXPECT_EQ(captures, 0);
    EXPECT_EQ(pins, 2);
}

TEST_F(HotkeyManagerTest, HandlerMayRebindItsOwnActionDuringThePress)
{
    int first = 0, second = 0;
    manager.registerHotkey(ctrlCmdA, HotkeyAction::capture, [&] {
        ++first;
        manager.registerHotkey(optD, HotkeyAction::capture, [&] { ++second; });
    });
    backend->onPressed(1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(manager.registeredHotkey(HotkeyAction::capture), optD);
    backend->onPressed(1); // the old registration is gone
    backend->onPressed(2);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(HotkeyManagerTest, FailedHandlerInstallationIsRetriedAtTheNextRegistration)
{
    backend->installStatus = -1;
    manager.registerHotkey(ctrlCmdA, HotkeyAction::capture, count);
    backend->installStatus = 0;
    manager.registerHotkey(optD, HotkeyAction::ruler, count);
    manager.registerHotkey(cmdShiftX, HotkeyAction::colorPicker, count);
    EXPECT_EQ(backend->installCalls, 2);
}

TEST_F(HotkeyManagerTest, UnregisterRemovesOnlyThatAction)
{
    manager.registerHotkey(ctrlCmdA, HotkeyAction::capture, count);
    manager.registerHotkey(optD, HotkeyAction::ruler, count);
    manager.unregister(HotkeyAction::capture);
    manager.unregister(HotkeyAction::history); // nothing registered: no error
    EXPECT_FALSE(manager.registeredHotkey(HotkeyAction::capture));
    EXPECT_EQ(manager.registeredHotkey(HotkeyAction::ruler), optD);
    EXPECT_EQ(backend->live.values(), QList<Hotkey>{optD});
}

TEST_F(HotkeyManagerTest, SuspendingLetsEveryGrabGoAndResumeGrabsThemAgain)
{
    ASSERT_TRUE(manager.registerHotkey(ctrlCmdA, HotkeyAction::capture, count));
    ASSERT_TRUE(manager.registerHotkey(optD, HotkeyAction::translateSelection, count));
    manager.suspendGrabs();
    EXPECT_TRUE(backend->live.isEmpty()) << "the recorder must receive every combination";
    EXPECT_EQ(manager.registeredHotkey(HotkeyAction::capture), ctrlCmdA) << "entries are kept";

    // Registering while suspended still asks the desktop, then lets go.
    backend->refused.insert(cmdShiftX);
    EXPECT_FALSE(manager.registerHotkey(cmdShiftX, HotkeyAction::ruler, count));
    EXPECT_TRUE(manager.registerHotkey(Hotkey{1, Hotkey::cmdKey}, HotkeyAction::ruler, count));
    EXPECT_TRUE(backend->live.isEmpty());

    manager.resumeGrabs();
    EXPECT_EQ(QSet<Hotkey>(backend->live.cbegin(), backend->live.cend()),
              (QSet<Hotkey>{ctrlCmdA, optD, Hotkey{1, Hotkey::cmdKey}}));
    manager.resumeGrabs(); // a second resume changes nothing
    EXPECT_EQ(backend->live.size(), 3);

    // A press still reaches its handler after the round trip.
    const quint32 id = manager.entries().firstKey();
    manager.handle(id);
    EXPECT_EQ(pressed, 1);
    manager.unregister(HotkeyAction::capture);
    EXPECT_EQ(backend->live.size(), 2);
}

TEST_F(HotkeyManagerTest, OneCombinationIsRefusedForASecondAction)
{
    int captures = 0, rulers = 0;
    ASSERT_TRUE(manager.registerHotkey(ctrlCmdA, HotkeyAction::capture, [&] { ++captures; }));
    EXPECT_FALSE(manager.registerHotkey(ctrlCmdA, HotkeyAction::ruler, [&] { ++rulers; }));
    EXPECT_FALSE(manager.registeredHotkey(HotkeyAction::ruler).has_value());
    EXPECT_EQ(backend->live.size(), 1);

    // The ruler's own key stays when the conflicting rebind is refused.
    ASSERT_TRUE(manager.registerHotkey(cmdShiftX, HotkeyAction::ruler, [&] { ++rulers; }));
    EXPECT_FALSE(manager.registerHotkey(ctrlCmdA, HotkeyAction::ruler, [&] { ++rulers; }));
    EXPECT_EQ(manager.registeredHotkey(HotkeyAction::ruler), cmdShiftX);

    // A press fires exactly one action.
    manager.handle(manager.entries().firstKey());
    EXPECT_EQ(captures, 1);
    EXPECT_EQ(rulers, 0);

    // Registering an action again with its own combination is no conflict.
    EXPECT_TRUE(manager.registerHotkey(ctrlCmdA, HotkeyAction::capture, [&] { ++captures; }));
}
