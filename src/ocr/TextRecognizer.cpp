#include "ocr/TextRecognizer.h"

#include "ocr/ScreenReader.h"

#include "platform/MemoryRelease.h"
#include "platform/OpenMPThreads.h"

#include "core/Log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QTimer>

#include <algorithm>

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <tesseract/baseapi.h>

namespace ocr {

namespace {

bool isHanOrKana(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x3040 && u <= 0x30FF)    // hiragana, katakana
        || (u >= 0x3400 && u <= 0x4DBF)    // CJK extension A
        || (u >= 0x4E00 && u <= 0x9FFF)    // CJK unified ideographs
        || (u >= 0xF900 && u <= 0xFAFF)    // compatibility ideographs
        || (u >= 0x3000 && u <= 0x303F)    // CJK punctuation
        || (u >= 0xFF00 && u <= 0xFFEF);   // full-width forms
}

} // namespace

QString TextRecognition::joinedText() const
{
    QStringList parts;
    for (const RecognizedLine &line : lines) {
        if (!line.text.isEmpty())
            parts << line.text;
    }
    return parts.join(QLatin1Char(' '));
}

QString TextRecognizer::tidyLine(const QString &line)
{
    const QString t = line.simplified();
    QString out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] == QLatin1Char(' ') && i > 0 && i + 1 < t.size() && isHanOrKana(t[i - 1]) && isHanOrKana(t[i + 1]))
            continue;
        out += t[i];
    }
    return out;
}

// Lives on the recognizer's thread and owns the engines.
class TextRecognizer::Worker : public QObject {
public:
    std::atomic<bool> stopping{false};

    TextRecognition run(const QImage &source, Priority priority, const CancelFlag &cancel = nullptr)
    {
        TextRecognition result;
        if (cancel && cancel->load()) {
            result.cancelled = true;
            return result;
        }
        if (source.isNull() || source.width() < 2 || source.height() < 2) {
            result.ok = true; // nothing to read is not a failure
            return result;
        }
        const auto stop = [this, &cancel] { return stopping.load() || (cancel && cancel->load()); };
        const bool interactive = priority == Priority::interactive;
        // Someone waits for the panel: its lines are read on several lanes,
        // each with engines of its own. Background requests read on one.
        result = m_reader.read(source, stop, interactive ? interactiveLanes() : 1);
        loaded = m_reader.loaded();
        m_lastInteractive = interactive;
        if (stop()) {
            result.ok = false;
            result.cancelled = cancel && cancel->load();
        }
        if (!result.ok && !result.cancelled && result.error.isEmpty())
            result.error = QStringLiteral("文字识别失败");
        return result;
    }

    static int interactiveLanes()
    {
        // Two at most: each lane holds engines of its own (tens of
        // megabytes each), and the rest of the cores stay with the desktop.
        return std::clamp(QThread::idealThreadCount() / 2, 1, 2);
    }

    // After each request: the engines go once nothing came for the idle
    // time; sooner after the history's requests, which nobody reads at once
    // again. Runs on the worker's thread.
    void scheduleUnload()
    {
        if (!m_idle) {
            m_idle = new QTimer(this);
            m_idle->setSingleShot(true);
            QObject::connect(m_idle, &QTimer::timeout, this, [this] { unload(); });
        }
        const int idle = idleUnloadMs.load();
        m_idle->start(m_lastInteractive ? idle : std::min(idle, backgroundUnloadMs));
    }
    void unload()
    {
        if (!m_reader.loaded())
            return;
        m_reader.unload();
        // The dictionaries outlive the engine in a process-wide cache unless
        // asked: without this, megabytes of word lists stay after the unload.
        tesseract::TessBaseAPI::ClearPersistentCache();
        loaded = false;
        // The models are tens of megabytes of small blocks.
        MemoryRelease::releaseFreedMemory();
        // And the engine's code, megabytes of it, is no longer needed mapped.
        MemoryRelease::releaseIdlePages();
    }

    std::atomic<int> idleUnloadMs{60000};
    std::atomic<bool> loaded{false};

private:
    ScreenReader m_reader;
    bool m_lastInteractive = false;
    QTimer *m_idle = nullptr;
};

QString TextRecognizer::dataDirectory()
{
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    return prefix.isEmpty() ? QStringLiteral("/usr/share/tesseract-ocr/5/tessdata") : prefix;
}

QString TextRecognizer::engineErrorMessage(const QString &dataDir)
{
    QStringList missing;
    for (const QString &language : QString::fromLatin1(languages).split(QLatin1Char('+'))) {
        if (!QFileInfo::exists(dataDir + QLatin1Char('/') + language + QStringLiteral(".traineddata")))
            missing << QStringLiteral("tesseract-ocr-") + QString(language).replace(QLatin1Char('_'), QLatin1Char('-'));
    }
    if (missing.isEmpty())
        return QStringLiteral("文字识别引擎无法启动（Tesseract 初始化失败）");
    return QStringLiteral("文字识别缺少语言数据，请安装 %1").arg(missing.join(QStringLiteral("、")));
}

bool TextRecognizer::isMostlyDark(const QImage &gray)
{
    if (gray.isNull())
        return false;
    // A sparse grid is plenty to tell a dark page from a light one.
    const int stepX = std::max(1, gray.width() / 64);
    const int stepY = std::max(1, gray.height() / 64);
    qint64 dark = 0, total = 0;
    for (int y = 0; y < gray.height(); y += stepY) {
        const uchar *row = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); x += stepX) {
            dark += row[x] < 128;
            ++total;
        }
    }
    return dark * 2 > total;
}

TextRecognizer &TextRecognizer::shared()
{
    static TextRecognizer *instance = new TextRecognizer;
    return *instance;
}

TextRecognizer::TextRecognizer()
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("quorvel-ocr"));
    m_worker = new Worker;
    m_worker->moveToThread(m_thread);
    QObject::connect(m_thread, &QThread::started, m_worker, [] { limitOpenMPThreadsOnThisThread(); },
                     Qt::DirectConnection);
    QObject::connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start(QThread::LowPriority);
    // Stop with the application: cancel the running page, finish the thread
    // before Qt tears down, so no engine runs during static destruction.
    if (auto *app = QCoreApplication::instance()) {
        QObject::connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            m_worker->stopping = true;
            m_thread->quit();
            m_thread->wait();
        });
    }
}

TextRecognizer::~TextRecognizer()
{
    m_worker->stopping = true;
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

int TextRecognizer::pendingCount() const
{
    return m_pending.load();
}

bool TextRecognizer::engineLoaded() const
{
    return m_worker->loaded.load();
}

void TextRecognizer::setIdleUnloadMs(int ms)
{
    m_worker->idleUnloadMs = ms;
}

void TextRecognizer::enqueue(std::function<void()> job, Priority priority)
{
    emit pendingCountChanged(++m_pending);
    {
        std::lock_guard lock(m_queueMutex);
        (priority == Priority::interactive ? m_interactive : m_background).push_back(std::move(job));
    }
    // One wake-up per job; each takes whatever is first in line when it runs,
    // so an interactive request overtakes the background ones still waiting.
    QMetaObject::invokeMethod(m_worker, [this] { runNext(); }, Qt::QueuedConnection);
}

void TextRecognizer::runNext()
{
    std::function<void()> job;
    {
        std::lock_guard lock(m_queueMutex);
        auto &queue = !m_interactive.empty() ? m_interactive : m_background;
        if (queue.empty())
            return;
        job = std::move(queue.front());
        queue.pop_front();
    }
    if (!m_worker->stopping)
        job();
    m_worker->scheduleUnload();
    const int left = --m_pending;
    QMetaObject::invokeMethod(this, [this, left] { emit pendingCountChanged(left); }, Qt::QueuedConnection);
}

void TextRecognizer::recognize(const QImage &image, QObject *context, std::function<void(const TextRecognition &)> done,
                               Priority priority, CancelFlag cancel)
{
    QPointer<QObject> target(context);
    enqueue([this, image, target, done = std::move(done), cancel, priority] {
        const TextRecognition result = m_worker->run(image, priority, cancel);
        if (target)
            QMetaObject::invokeMethod(target.data(), [done, result] { done(result); }, Qt::QueuedConnection);
    }, priority);
}

void TextRecognizer::recognizeFile(const QString &path, QObject *context,
                                   std::function<void(const std::optional<TextRecognition> &)> done)
{
    QPointer<QObject> target(context);
    enqueue([this, path, target, done = std::move(done)] {
        std::optional<TextRecognition> result;
        QImageReader reader(path);
        reader.setAllocationLimit(imageAllocationLimitMB);
        QImage image;
        if (QFileInfo(path).isFile() && reader.read(&image) && !image.isNull())
            result = m_worker->run(image, Priority::background);
        if (target)
            QMetaObject::invokeMethod(target.data(), [done, result] { done(result); }, Qt::QueuedConnection);
    }, Priority::background);
}

QCoro::Task<TextRecognition> TextRecognizer::recognizeAsync(QImage image, Priority priority, CancelFlag cancel)
{
    auto promise = std::make_shared<QPromise<TextRecognition>>();
    QFuture<TextRecognition> future = promise->future();
    promise->start();
    recognize(image, this, [promise](const TextRecognition &result) {
        promise->addResult(result);
        promise->finish();
    }, priority, std::move(cancel));
    TextRecognition result = co_await future;
    co_return result;
}

} // namespace ocr
