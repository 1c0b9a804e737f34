// Ten recordings in a row in the real app on the test desktop, every other
// one with system sound and microphone, keys typed and clicks made all along,
// on glibc's checking allocator: the app lives through all of them
// (keystroke captions, click ripples, thumbnails, text recognition and all),
// and each recording is a playable file with its history entry, left on the
// clipboard.
#include "RecordingTestSupport.h"
#include "support/AppProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>

using namespace recordingtest;
using testsupport::AppProcess;

TEST(RecordSeries, TenRecordingsInARowAreAllKept)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the test X server";
    constexpr int count = 10;
    AppProcess app({{QStringLiteral("QUORVEL_RECORD_SERIES"), QString::number(count)}});
    // A user types and clicks while recording: the caption and the ripples
    // come and go inside the recorded area the whole time.
    QProcess input;
    input.start(QStringLiteral("bash"),
                {QStringLiteral("-c"), QStringLiteral("while :; do xdotool mousemove 400 200 click 1 key --delay 30 q w "
                                                      "e space; sleep 0.2; done")});
    ASSERT_TRUE(input.waitForStarted());
    const bool finished = app.process().waitForFinished(280000);
    input.kill();
    input.waitForFinished();
    ASSERT_TRUE(finished) << app.log().toStdString();
    const QString err = QString::fromUtf8(app.process().readAllStandardError());
    ASSERT_EQ(app.process().exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(app.process().exitCode(), 0) << err.toStdString();

    static const QRegularExpression line(QStringLiteral("^RECORD SERIES: (\\d+) sound=(on|off) (.+\\.mp4) history=(\\d+)$"));
    QStringList files;
    QSet<QString> names;
    for (const QString &l : err.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = line.match(l);
        if (!m.hasMatch())
            continue;
        const int n = m.captured(1).toInt();
        EXPECT_EQ(n, files.size() + 1);
        EXPECT_EQ(m.captured(2) == QLatin1String("on"), n % 2 == 0);
        EXPECT_EQ(m.captured(4).toInt(), n) << "one history entry per recording";
        files << m.captured(3);
        names.insert(m.captured(3));
    }
    ASSERT_EQ(files.size(), count) << err.toStdString();
    EXPECT_EQ(names.size(), count) << "a recording replaced another";
    EXPECT_TRUE(err.contains(QStringLiteral("RECORD SERIES: done %1").arg(count))) << err.toStdString();

    // Each file plays: video of the region's size, and audio tracks with sound.
    QMap<QString, QString> paths;
    for (QDirIterator it(app.path(QStringLiteral("home")), {QStringLiteral("*.mp4")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        paths.insert(QFileInfo(path).fileName(), path);
    }
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(files[i].toStdString());
        ASSERT_TRUE(paths.contains(files[i]));
        const QString streams = QString::fromUtf8(
            run(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "stream=codec_type,width", "-of", "csv=p=0",
                                            paths[files[i]]}));
        EXPECT_TRUE(streams.contains(QStringLiteral("video,970"))) << streams.toStdString();
        EXPECT_EQ(streams.count(QStringLiteral("audio")), (i + 1) % 2 == 0 ? 2 : 0) << streams.toStdString();
    }
}
