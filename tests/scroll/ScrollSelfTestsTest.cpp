// Both self-tests of scrolling capture, run in the real binary: the stitch
// test needs no display, the scroll-capture test a real X server.
#include "support/AppProcess.h"
#include "support/TestSupport.h"
#include "ScrollRows.h"

#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

using testsupport::AppProcess;

TEST(StitchSelfTest, PassesWithoutSeamLines)
{
    AppProcess app({{QStringLiteral("QUORVEL_STITCH_TEST"), QString()}}, AppProcess::Launch::later);
    const QString out = app.path(QStringLiteral("stitch.png"));
    QProcessEnvironment env = app.process().processEnvironment();
    env.insert(QStringLiteral("QUORVEL_STITCH_TEST"), out);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.process().setProcessEnvironment(env);
    app.start();
    ASSERT_TRUE(app.process().waitForFinished(60000));
    EXPECT_EQ(app.process().exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(app.process().readAllStandardError()),
              QStringLiteral("STITCH TEST: PASS composed 900x1960, no seam lines -> %1\n").arg(out));
    const QImage image(out);
    EXPECT_EQ(image.size(), QSize(900, 1960));
}

TEST(ScrollCaptureSelfTest, ComposesTheScrolledDocumentRowByRow)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the test X server";
    AppProcess app({}, AppProcess::Launch::later);
    const QString out = app.path(QStringLiteral("scroll.png"));
    QProcessEnvironment env = app.process().processEnvironment();
    env.insert(QStringLiteral("QUORVEL_SCROLL_TEST"), out);
    app.process().setProcessEnvironment(env);
    app.start();
    ASSERT_TRUE(app.process().waitForFinished(90000)) << app.log().toStdString();
    const QString err = QString::fromUtf8(app.process().readAllStandardError());
    EXPECT_EQ(app.process().exitCode(), 0) << err.toStdString();
    const QStringList lines = err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3) << err.toStdString();
    // The worker's echo: one init line, one line per later frame, then the result.
    EXPECT_EQ(lines.first(), QStringLiteral("init: 600x560"));
    for (qsizetype i = 1; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("ingest: "))) << lines[i].toStdString();
    static const QRegularExpression result(QStringLiteral("^SCROLL TEST: composed (\\d+)x(\\d+) -> (.*)$"));
    const auto m = result.match(lines.last());
    ASSERT_TRUE(m.hasMatch()) << lines.last().toStdString();
    EXPECT_EQ(m.captured(3), out);

    const QImage image(out);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), m.captured(1).toInt());
    EXPECT_EQ(image.height(), m.captured(2).toInt());
    // dpr 1 on the test server: the region is the 640 × 600 view less 20 on each side.
    EXPECT_EQ(image.width(), 600);
    EXPECT_NEAR(image.height(), 560 + 2790, 1);
    const QString problem = scrollrows::checkSequence(scrollrows::runsDownColumn(image, image.width() - 8), 36);
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
}
