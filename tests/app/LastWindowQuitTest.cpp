// Which closings end the app when it does not keep running in the background.
#include "app/LastWindowQuit.h"
#include "core/AppWindows.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDialog>
#include <QMessageBox>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct LastWindowQuitTest : ::testing::Test
{
    bool keepRunning = false;
    int writes = 0;
    int quits = 0;
    LastWindowQuit policy{{[this] { return keepRunning; }, [this] { return writes; }, [this] { ++quits; }}};

    // Gives the policy's queued check a chance to run.
    void settle() { QCoreApplication::processEvents(); QCoreApplication::processEvents(); }
};

} // namespace

TEST_F(LastWindowQuitTest, OnlyOurOwnWindowsEndTheApp)
{
    QWidget settings;
    AppWindows::markAsAppWindow(&settings);
    settings.show();
    // A save-as dialog and the permission alert close while the settings
    // window is hidden: neither of them counts.
    settings.hide();
    settle();
    ASSERT_EQ(quits, 1) << "closing the last own window ends the app";

    quits = 0;
    LastWindowQuit fresh{{[this] { return keepRunning; }, [this] { return writes; }, [this] { ++quits; }}};
    QDialog saveAs;
    saveAs.show();
    saveAs.hide();
    QMessageBox alert;
    alert.show();
    alert.hide();
    settle();
    EXPECT_EQ(quits, 0) << "a dialog or an alert closing ended the app";

    // With another own window still open, nothing ends.
    QWidget onboarding;
    QWidget quickStart;
    AppWindows::markAsAppWindow(&onboarding);
    AppWindows::markAsAppWindow(&quickStart);
    onboarding.show();
    quickStart.show();
    onboarding.hide();
    settle();
    EXPECT_EQ(quits, 0);
    quickStart.hide();
    settle();
    EXPECT_GE(quits, 1);
}

TEST_F(LastWindowQuitTest, KeepingRunningInTheBackgroundNeverQuits)
{
    keepRunning = true;
    QWidget settings;
    AppWindows::markAsAppWindow(&settings);
    settings.show();
    settings.hide();
    settle();
    EXPECT_EQ(quits, 0);
}

TEST_F(LastWindowQuitTest, AQuitWaitsForTheSavesInFlight)
{
    writes = 1;
    QWidget settings;
    AppWindows::markAsAppWindow(&settings);
    settings.show();
    settings.hide();
    settle();
    EXPECT_EQ(quits, 0) << "the app ended while a capture was being written";
    EXPECT_TRUE(policy.quitPending());
    writes = 0;
    policy.writeFinished();
    EXPECT_EQ(quits, 1);

    // A window opened again before the write ended cancels the waiting quit.
    LastWindowQuit second{{[this] { return keepRunning; }, [this] { return writes; }, [this] { ++quits; }}};
    quits = 0;
    writes = 1;
    settings.show();
    settings.hide();
    settle();
    settings.show();
    settle();
    writes = 0;
    second.writeFinished();
    EXPECT_EQ(quits, 0);
}
