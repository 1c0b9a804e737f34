// "QUORVEL_RECORD_TEST" end to end: the built app, in private HOME and XDG
// folders on the test desktop, writes the synthetic clip, the GIF and a live
// recording, and ends with status 0.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

TEST(RecordSelfTest, GifAndLiveStagesPass)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the test X server";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
        const QString path = dir.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(path);
        env.insert(QLatin1String(name), path);
    }
    QDir().mkpath(dir.filePath(QStringLiteral("home")));
    const QString out = dir.filePath(QStringLiteral("record"));
    env.insert(QStringLiteral("QUORVEL_RECORD_TEST"), out);

    QProcess app;
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(QUORVEL_BINARY_DIR "/src/app/quorvel"));
    ASSERT_TRUE(app.waitForFinished(60000));
    const QString err = QString::fromUtf8(app.readAllStandardError());
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0) << err.toStdString();

    const QRegularExpressionMatch gif =
        QRegularExpression(QStringLiteral("^RECORD: gif ok frames=(\\d+) bytes=(\\d+)$"), QRegularExpression::MultilineOption)
            .match(err);
    ASSERT_TRUE(gif.hasMatch()) << err.toStdString();
    EXPECT_GE(gif.captured(1).toInt(), 5);
    EXPECT_GT(gif.captured(2).toLongLong(), 0);
    const QRegularExpressionMatch live =
        QRegularExpression(QStringLiteral("^RECORD: live ok bytes=(\\d+)$"), QRegularExpression::MultilineOption).match(err);
    ASSERT_TRUE(live.hasMatch()) << err.toStdString();
    EXPECT_GT(live.captured(1).toLongLong(), 0);
    EXPECT_LT(gif.capturedStart(), live.capturedStart());

    for (const char *name : {"synthetic.mp4", "out.gif", "live.mp4"})
        EXPECT_GT(QFileInfo(QDir(out).filePath(QLatin1String(name))).size(), 0) << name;
}
