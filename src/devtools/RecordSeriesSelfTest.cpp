#include "devtools/RecordSeriesSelfTest.h"

#include "capture/HistoryStore.h"
#include "core/StderrLine.h"
#include "devtools/HarnessContext.h"
#include "devtools/HarnessSteps.h"
#include "recording/RecordingSessionManager.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QUrl>

namespace {

const QString tag = QStringLiteral("RECORD SERIES: ");

[[noreturn]] void fail(const QString &why)
{
    writeStderrLine(QStringLiteral("FAIL ") + why, tag);
    harnessExit(1);
}

} // namespace

QCoro::Task<void> recordSeriesSelfTest(HarnessContext context, int count)
{
    RecordingSessionManager *session = context.recording;
    HistoryStore *history = context.history;
    using Phase = RecordingSessionManager::Phase;
    // 970 px wide: a width whose rows swscale's vector code does not end on.
    const QRect region(20, 40, 970, 300);
    for (int i = 1; i <= count; ++i) {
        const bool sound = i % 2 == 0;
        RecordingSettings settings;
        settings.countdownSeconds = 0;
        settings.systemAudio = sound;
        settings.microphone = sound;
        settings.showClicks = true;
        settings.showKeystrokes = true;
        const qsizetype before = history->entries().size();
        session->start(QGuiApplication::primaryScreen(), region, settings);
        auto started = harnessWaitUntil(0, 15000, [session] { return session->phase() == Phase::recording; });
        co_await started;
        if (!context.alive() || session->phase() != Phase::recording)
            fail(QStringLiteral("recording %1 did not start").arg(i));
        auto recording = harnessWait(800 + 100 * i);
        co_await recording;
        session->stop();
        auto stopped = harnessWaitUntil(0, 30000, [session] { return session->phase() == Phase::idle; });
        co_await stopped;
        if (!context.alive() || session->phase() != Phase::idle)
            fail(QStringLiteral("recording %1 did not finish").arg(i));
        if (history->entries().size() != before + 1)
            fail(QStringLiteral("recording %1 has no history entry").arg(i));
        const HistoryEntry &entry = history->entries().first();
        // "已保存并复制": the file itself is what a paste into a file manager or chat gets.
        const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
        if (!copied || !copied->urls().contains(QUrl::fromLocalFile(QFileInfo(entry.filePath).absoluteFilePath())))
            fail(QStringLiteral("recording %1 is not on the clipboard").arg(i));
        writeStderrLine(QStringLiteral("%1 sound=%2 %3 history=%4")
                            .arg(i)
                            .arg(sound ? QStringLiteral("on") : QStringLiteral("off"),
                                 QFileInfo(entry.filePath).fileName())
                            .arg(history->entries().size()),
                        tag);
    }
    // The thumbnails' text recognition runs after the entries are made: the
    // test ends once it has answered for each.
    auto recognised = harnessWaitUntil(200, 60000, [history] { return history->pendingRecognitions() == 0; });
    co_await recognised;
    if (history->pendingRecognitions() != 0)
        fail(QStringLiteral("text recognition still pending"));
    writeStderrLine(QStringLiteral("done %1").arg(count), tag);
    harnessExit(0);
}
