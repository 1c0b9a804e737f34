#include "scroll/ScrollStitchWorker.h"

#include "core/Log.h"
#include "core/StderrLine.h"

#include <QElapsedTimer>
#include <QThread>

ScrollStitchWorker::Pointer ScrollStitchWorker::create(bool echoToStderr)
{
    auto *thread = new QThread;
    thread->setObjectName(QStringLiteral("com.quorvel.scroll-stitch"));
    Pointer worker(new ScrollStitchWorker(echoToStderr));
    worker->m_thread = thread;
    worker->moveToThread(thread);
    thread->start(QThread::HighPriority);
    return worker;
}

void ScrollStitchWorker::Release::operator()(ScrollStitchWorker *worker) const
{
    if (!worker)
        return;
    // Lets the frame or composition in progress end, then drops whatever
    // still waits: the worker is gone once this returns.
    QThread *thread = worker->m_thread;
    thread->quit();
    thread->wait();
    delete worker;
    delete thread;
}

ScrollStitchWorker::ScrollStitchWorker(bool echoToStderr) : m_echo(echoToStderr) {}

void ScrollStitchWorker::ingest(const QImage &frame)
{
    if (!m_stitcher) {
        m_stitcher = ScrollStitcher::create(frame);
        qCInfo(lcCapture, "scroll stitcher init %ldx%ld", long(frame.width()), long(frame.height()));
        if (m_echo)
            writeStderrLine(QStringLiteral("init: %1x%2").arg(frame.width()).arg(frame.height()));
    } else {
        if (m_stitcher->isFull())
            return;
        QElapsedTimer clock;
        clock.start();
        m_stitcher->ingest(frame);
        const qint64 ms = clock.elapsed();
        qCDebug(lcCapture, "scroll ingest: %s total=%ld %ldms", qUtf8Printable(m_stitcher->debugLastReason()),
                long(m_stitcher->totalHeight()), long(ms));
        if (m_echo)
            writeStderrLine(QStringLiteral("ingest: %1 total=%2 %3ms")
                                .arg(m_stitcher->debugLastReason())
                                .arg(m_stitcher->totalHeight())
                                .arg(ms));
    }
    if (m_stitcher && onUpdate)
        onUpdate(Snapshot{m_stitcher->totalHeight(), m_stitcher->isFull(), m_stitcher->failureStreak(),
                          m_stitcher->preview()});
}

void ScrollStitchWorker::compose(std::function<void(std::optional<QImage>, bool joined)> completion)
{
    QMetaObject::invokeMethod(
        this,
        [this, completion = std::move(completion)] {
            if (m_stitcher)
                completion(m_stitcher->compose(), m_stitcher->isJoined());
            else
                completion(std::nullopt, true);
        },
        Qt::QueuedConnection);
}
