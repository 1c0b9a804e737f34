#include "ocr/IndexReader.h"

#include "ocr/TextRecognizer.h"

#include "core/Log.h"
#include "platform/MemoryRelease.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTimer>

namespace ocr {

IndexReader &IndexReader::shared()
{
    static IndexReader *instance = new IndexReader;
    return *instance;
}

IndexReader::IndexReader() : m_helperPath(defaultHelperPath())
{
    m_holdLimit.setSingleShot(true);
    m_holdLimit.setInterval(maxHoldMs);
    connect(&m_holdLimit, &QTimer::timeout, this, [this] { setHeld(false); });
    // The helper goes with the app: its text would have nowhere to go.
    if (auto *app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            m_queue.clear();
            if (m_process) {
                m_process->kill();
                m_process->waitForFinished(1000);
            }
        });
    }
}

QString IndexReader::defaultHelperPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/quorvel-ocr-index");
}

bool IndexReader::usesHelper() const
{
    const QFileInfo helper(m_helperPath);
    return helper.isFile() && helper.isExecutable();
}

QByteArray IndexReader::encodeGray(const QImage &image)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray out = QByteArray::number(gray.width()) + ' ' + QByteArray::number(gray.height()) + '\n';
    const qsizetype header = out.size();
    out.resize(header + qsizetype(gray.width()) * gray.height());
    for (int y = 0; y < gray.height(); ++y)
        std::copy_n(gray.constScanLine(y), gray.width(), out.data() + header + qsizetype(y) * gray.width());
    return out;
}

QImage IndexReader::decodeGray(const QByteArray &data)
{
    const qsizetype newline = data.indexOf('\n');
    if (newline < 0 || newline > 32)
        return {};
    const QList<QByteArray> size = data.left(newline).split(' ');
    if (size.size() != 2)
        return {};
    bool okW = false, okH = false;
    const qint64 w = size[0].toLongLong(&okW), h = size[1].toLongLong(&okH);
    // The same ceiling as for image files: an 8K capture fits.
    const qint64 limit = qint64(TextRecognizer::imageAllocationLimitMB) * 1024 * 1024;
    if (!okW || !okH || w <= 0 || h <= 0 || w > 65535 || h > 65535 || w * h > limit
        || data.size() - newline - 1 != w * h)
        return {};
    QImage image(int(w), int(h), QImage::Format_Grayscale8);
    if (image.isNull())
        return {};
    for (int y = 0; y < int(h); ++y)
        std::copy_n(data.constData() + newline + 1 + qsizetype(y) * w, w, image.scanLine(y));
    return image;
}

void IndexReader::recognize(const QImage &image, const QString &filePath, QObject *context,
                            std::function<void(std::optional<QString>)> done)
{
    // A job may wait a while (setHeld): for the helper it keeps only the gray form.
    Job job{{}, {}, filePath, context, std::move(done)};
    if (!image.isNull() && usesHelper())
        job.gray = encodeGray(image);
    else
        job.image = image;
    m_queue.push_back(std::move(job));
    startNext();
}

void IndexReader::setHeld(bool held)
{
    m_held = held;
    if (held) {
        m_holdLimit.start();
        return;
    }
    m_holdLimit.stop();
    startNext();
}

void IndexReader::startNext()
{
    if (m_queue.empty() || m_process || m_busyInProcess || m_held)
        return;
    const Job &job = m_queue.front();
    if (!usesHelper()) {
        // The app's own recognizer, one request at a time like the helper.
        auto answer = [this](const TextRecognition &result) {
            if (!result.ok) {
                qCCritical(lcApp, "History OCR failed: %s", qUtf8Printable(result.error));
                finish(QString());
                return;
            }
            finish(result.joinedText());
        };
        auto &recognizer = TextRecognizer::shared();
        if (const QImage image = job.gray.isEmpty() ? job.image : decodeGray(job.gray); !image.isNull()) {
            recognizer.recognize(image, this, answer);
        } else {
            recognizer.recognizeFile(job.filePath, this, [this, answer](const std::optional<TextRecognition> &r) {
                if (!r)
                    finish(std::nullopt); // not an image (a recording), or gone: try again next start
                else
                    answer(*r);
            });
        }
        m_busyInProcess = true;
        return;
    }
    m_process = new QProcess(this);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // libgomp reads it as it loads; one thread, as in the app.
    env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    m_process->setProcessEnvironment(env);
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    QProcess *process = m_process;
    QTimer::singleShot(helperTimeoutMs, process, [process] { process->kill(); });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart || process != m_process)
            return;
        qCCritical(lcApp, "History OCR helper did not start: %s", qUtf8Printable(process->errorString()));
        finish(std::nullopt);
    });
    connect(process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus status) {
        if (process != m_process)
            return;
        if (status != QProcess::NormalExit || code == notAnImage) {
            finish(std::nullopt);
            return;
        }
        if (code != readOk) {
            qCCritical(lcApp, "History OCR failed: %s", process->readAllStandardError().trimmed().constData());
            finish(QString());
            return;
        }
        finish(QString::fromUtf8(process->readAllStandardOutput()));
    });
    if (job.gray.isEmpty() && job.image.isNull()) {
        process->start(m_helperPath, {job.filePath});
    } else {
        process->start(m_helperPath, {QStringLiteral("-")});
        process->write(job.gray.isEmpty() ? encodeGray(job.image) : job.gray);
        process->closeWriteChannel();
    }
}

void IndexReader::finish(std::optional<QString> text)
{
    if (m_queue.empty())
        return;
    Job job = std::move(m_queue.front());
    m_queue.pop_front();
    if (m_process) {
        m_process->deleteLater();
        m_process = nullptr;
    }
    m_busyInProcess = false;
    if (job.context && job.done)
        job.done(text);
    startNext();
    // The last one: the image sent and the helper's output are freed; give
    // the pages back rather than keep them for the next save.
    if (m_queue.empty())
        MemoryRelease::releaseFreedMemory();
}

} // namespace ocr
