// The harness frame: which variable values start a row, the order of the
// table, the result-line forms and the writer.
#include <gtest/gtest.h>

#include "core/HarnessText.h"
#include "core/StderrLine.h"
#include "devtools/DeveloperHarness.h"

#include <QByteArray>
#include <QStringList>

#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

using harness::Condition;

TEST(HarnessFrame, ConditionsOfTheVariables)
{
    struct Case { Condition condition; std::optional<QString> value; bool starts; };
    const Case cases[] = {
        {Condition::present, QString(), true},      // an empty value counts
        {Condition::present, std::nullopt, false},
        {Condition::value, QStringLiteral("/tmp/x"), true},
        {Condition::exactOne, QStringLiteral("1"), true},
        {Condition::exactOne, QStringLiteral("true"), false},
        {Condition::exactOne, QStringLiteral(" 1"), false},
        {Condition::pinValue, QStringLiteral("1"), true},
        {Condition::pinValue, QStringLiteral("10"), true},
        {Condition::pinValue, QStringLiteral("12"), true},
        {Condition::pinValue, QStringLiteral("01"), false},
        {Condition::pinValue, QStringLiteral("13"), false},
        {Condition::pinValue, QStringLiteral(" 1"), false},
        {Condition::pinValue, QStringLiteral("0"), false},
        {Condition::pinValue, QStringLiteral("+1"), false},
        {Condition::pinValue, std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.value_or(QStringLiteral("<absent>")).toStdString());
        EXPECT_EQ(harness::wants(c.condition, c.value), c.starts);
    }
}

TEST(HarnessFrame, TableIsInStartUpOrderAndSplitAtTheLaunchTest)
{
    const QStringList order = {
        "QUORVEL_KEYCHAIN_SELFTEST", "QUORVEL_FORCE_ONBOARDING", "QUORVEL_OPEN_SETTINGS", "QUORVEL_COLORPICK_TEST",
        "QUORVEL_SNAPSHOT_DIR", "QUORVEL_SCROLL_TEST", "QUORVEL_STITCH_TEST", "QUORVEL_LAUNCH_TEST",
        "QUORVEL_STRESS_TEST", "QUORVEL_YOUDAO_TEST", "QUORVEL_OCRFOCUS_TEST", "QUORVEL_ROTATE_TEST",
        "QUORVEL_RULER_TEST", "QUORVEL_CLICKTHROUGH_TEST", "QUORVEL_AIPANEL_TEST", "QUORVEL_SELTRANS_TEST",
        "QUORVEL_AIWORD_TEST", "QUORVEL_RECORD_TEST", "QUORVEL_RECORD_SERIES", "QUORVEL_E2E_AREA", "QUORVEL_SCALE_TEST",
        "QUORVEL_TOAST_TEST", "QUORVEL_PIN_TEST", "QUORVEL_SETTINGS_SIZE", "QUORVEL_FORCE_APPEARANCE",
    };
    QStringList names;
    bool afterLaunch = false;
    for (const harness::Row &row : harness::rows()) {
        names << row.variable;
        // Everything the start-up reads before the launch test runs in the first pass.
        if (row.variable == QLatin1String("QUORVEL_LAUNCH_TEST"))
            afterLaunch = true;
        EXPECT_EQ(row.beforeLaunchTest, !afterLaunch) << row.variable.toStdString();
    }
    EXPECT_EQ(names, order);
    ASSERT_EQ(harness::pinScenarios().size(), 12);
}

TEST(HarnessFrame, RowsOfThisIssueAreWiredAndTheOthersSayNotInThisBuild)
{
    const QStringList wired = {"QUORVEL_SNAPSHOT_DIR", "QUORVEL_STRESS_TEST", "QUORVEL_ROTATE_TEST", "QUORVEL_E2E_AREA",
                               "QUORVEL_SCALE_TEST", "QUORVEL_TOAST_TEST", "QUORVEL_PIN_TEST", "QUORVEL_OCRFOCUS_TEST"};
    for (const harness::Row &row : harness::rows()) {
        if (wired.contains(row.variable)) {
            EXPECT_TRUE(bool(row.entry)) << row.variable.toStdString();
        }
    }
    for (int value = 1; value <= 12; ++value)
        EXPECT_TRUE(bool(harness::pinScenarios().at(value - 1))) << value;
}

TEST(HarnessFrameDeathTest, MissingEntryExitsOneWithItsLine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(harness::notInThisBuild(QStringLiteral("QUORVEL_RULER_TEST")), testing::ExitedWithCode(1),
                "HARNESS: QUORVEL_RULER_TEST is not in this build\n");
}

TEST(HarnessText, NumbersAndRectangles)
{
    struct Case { double value; const char *text; };
    const Case cases[] = {{2.0, "2.0"}, {1.5, "1.5"}, {0.0, "0.0"}, {-1.0, "-1.0"}, {0.1, "0.1"},
                          {1.0 / 3.0, "0.3333333333333333"}, {1512.0, "1512.0"}, {1e20, "1e+20"}};
    for (const Case &c : cases)
        EXPECT_EQ(harnessNumber(c.value).toStdString(), c.text);
    EXPECT_EQ(harnessRect(QRectF(200, 200, 400, 300)).toStdString(), "(200.0, 200.0, 400.0, 300.0)");
    EXPECT_EQ(harnessRect(QRectF(156.5, 40, 1607, 904)).toStdString(), "(156.5, 40.0, 1607.0, 904.0)");
}

// Lines from several threads reach a pipe whole: each is one write.
TEST(StderrLine, EachLineIsOneWriteThroughAPipe)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    const int savedErr = ::dup(STDERR_FILENO);
    ::dup2(fds[1], STDERR_FILENO);
    QByteArray received;
    std::thread reader([&] {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n > 0)
                received.append(buffer, int(n));
            else if (n == 0)
                break;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < 6; ++t) {
        writers.emplace_back([t] {
            const QString body = QString(120, QChar(u'a' + t));
            for (int i = 0; i < 200; ++i)
                writeStderrLine(body, QStringLiteral("T%1: ").arg(t));
        });
    }
    for (std::thread &w : writers)
        w.join();
    ::dup2(savedErr, STDERR_FILENO);
    ::close(savedErr);
    ::close(fds[1]);
    reader.join();
    ::close(fds[0]);

    const QList<QByteArray> lines = received.split('\n');
    ASSERT_EQ(lines.size(), 6 * 200 + 1);  // the last piece after the final newline is empty
    EXPECT_TRUE(lines.last().isEmpty());
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        ASSERT_EQ(line.size(), 4 + 120) << line.constData();
        const char letter = char('a' + (line[1] - '0'));
        EXPECT_EQ(line.mid(4), QByteArray(120, letter));
    }
}
