#include "capture/HistoryStore.h"

#include "core/JsonCoding.h"
#include "core/Log.h"
#include "ocr/IndexReader.h"
#include "platform/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

// --- HistoryKind -------------------------------------------------------------

QString rawValue(HistoryKind kind)
{
    switch (kind) {
    case HistoryKind::plain: return QStringLiteral("plain");
    case HistoryKind::template_: return QStringLiteral("template");
    case HistoryKind::watermark: return QStringLiteral("watermark");
    case HistoryKind::scrolling: return QStringLiteral("scrolling");
    case HistoryKind::recording: return QStringLiteral("recording");
    }
    return QStringLiteral("plain");
}

const QList<HistoryKind> &allHistoryKinds()
{
    static const QList<HistoryKind> kinds{HistoryKind::plain, HistoryKind::template_, HistoryKind::watermark,
                                          HistoryKind::scrolling, HistoryKind::recording};
    return kinds;
}

std::optional<HistoryKind> historyKindFromRaw(const QString &raw)
{
    for (HistoryKind k : allHistoryKinds()) {
        if (rawValue(k) == raw)
            return k;
    }
    return std::nullopt;
}

std::optional<QString> badgeLabel(HistoryKind kind)
{
    switch (kind) {
    case HistoryKind::plain: return std::nullopt;
    case HistoryKind::template_: return QStringLiteral("模板");
    case HistoryKind::watermark: return QStringLiteral("水印");
    case HistoryKind::scrolling: return QStringLiteral("长图");
    case HistoryKind::recording: return QStringLiteral("录制");
    }
    return std::nullopt;
}

// --- HistoryEntry ------------------------------------------------------------

QJsonObject HistoryEntry::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), json::uuidString(id));
    o.insert(QStringLiteral("filePath"), filePath);
    o.insert(QStringLiteral("capturedAt"), json::secondsSinceReferenceDate(capturedAt));
    o.insert(QStringLiteral("kind"), rawValue(kind));
    o.insert(QStringLiteral("fileSize"), double(fileSize));
    o.insert(QStringLiteral("pixelWidth"), double(pixelWidth));
    o.insert(QStringLiteral("pixelHeight"), double(pixelHeight));
    o.insert(QStringLiteral("ocrText"), ocrText);
    return o;
}

Expected<HistoryEntry, JsonError> HistoryEntry::fromJson(const QJsonValue &value)
{
    json::ObjectReader r(value, QString());
    HistoryEntry e;
    r.required(QStringLiteral("id"), e.id);
    r.required(QStringLiteral("filePath"), e.filePath);
    r.required(QStringLiteral("capturedAt"), e.capturedAt);
    r.requiredEnum(QStringLiteral("kind"), e.kind, historyKindFromRaw);
    r.required(QStringLiteral("fileSize"), e.fileSize);
    r.required(QStringLiteral("pixelWidth"), e.pixelWidth);
    r.required(QStringLiteral("pixelHeight"), e.pixelHeight);
    r.optional(QStringLiteral("ocrText"), e.ocrText);
    if (!r.ok())
        return unexpected(*r.error());
    return e;
}

// --- HistoryStore ------------------------------------------------------------

namespace {

HistoryStore::Recognizer tesseractRecognizer()
{
    // In a helper process at idle priority: a save must not load the
    // engines into the tray app.
    return [](const QImage &image, const QString &filePath, QObject *context,
              std::function<void(std::optional<QString>)> done) {
        ocr::IndexReader::shared().recognize(image, filePath, context, std::move(done));
    };
}

} // namespace

QString HistoryStore::defaultFilePath()
{
    return XdgPaths::appDataDir() + QStringLiteral("/history.json");
}

HistoryStore::HistoryStore(QObject *parent) : HistoryStore(defaultFilePath(), tesseractRecognizer(), parent) {}

HistoryStore::HistoryStore(const QString &filePath, Recognizer recognizer, QObject *parent)
    : QObject(parent), m_store(filePath), m_recognizer(std::move(recognizer))
{
    loadAndPrune();
    startOCRBackfill();
}

void HistoryStore::loadAndPrune()
{
    const QDateTime cutoff = QDateTime::currentDateTime().addDays(-maxAgeDays);
    const QList<HistoryEntry> loaded = m_store.load().value_or(QList<HistoryEntry>{});
    QList<HistoryEntry> kept;
    kept.reserve(loaded.size());
    for (const HistoryEntry &e : loaded) {
        // Age first; the disk is asked only about entries young enough.
        if (e.capturedAt >= cutoff && QFileInfo::exists(e.filePath))
            kept.append(e);
    }
    setEntries(kept);
    save();
}

void HistoryStore::setEntries(const QList<HistoryEntry> &entries)
{
    if (entries == m_entries)
        return;
    m_entries = entries;
    emit changed();
}

void HistoryStore::save()
{
    m_store.save(m_entries);
}

void HistoryStore::add(const QString &filePath, const QImage &image, HistoryKind kind)
{
    const QFileInfo info(filePath);
    HistoryEntry e;
    e.id = QUuid::createUuid();
    e.filePath = info.absoluteFilePath();
    e.capturedAt = QDateTime::currentDateTime();
    e.kind = kind;
    if (kind == HistoryKind::plain && image.height() >= 3 * qint64(image.width()))
        e.kind = HistoryKind::scrolling;
    e.fileSize = info.exists() ? info.size() : 0;
    e.pixelWidth = image.width();
    e.pixelHeight = image.height();

    QList<HistoryEntry> next = m_entries;
    next.prepend(e);
    if (next.size() > maxEntries)
        next.resize(maxEntries);
    setEntries(next);
    save();
    // An image without text stays "" here and is marked by the next start.
    recognize(e.id, image, false);
}

void HistoryStore::remove(const HistoryEntry &given, bool deleteFile)
{
    // Callers often pass an element of entries(), which the change below
    // replaces: keep a copy.
    const HistoryEntry entry = given;
    QList<HistoryEntry> next = m_entries;
    next.removeIf([&](const HistoryEntry &e) { return e.id == entry.id; });
    setEntries(next);
    if (deleteFile) {
        // The path comes from an editable file: only ever trash an existing
        // regular file, never a folder (or what a link points to).
        const QFileInfo info(entry.filePath);
        if (info.isFile() && !info.isSymLink())
            QFile::moveToTrash(info.absoluteFilePath());
    }
    save();
}

void HistoryStore::setOCRText(const QUuid &id, const QString &text, bool markEmpty)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const HistoryEntry &e) { return e.id == id; });
    if (it == m_entries.end())
        return;
    QString value = text;
    if (value.isEmpty()) {
        if (!markEmpty)
            return;
        value = QStringLiteral(" ");
    }
    const qsizetype index = it - m_entries.begin();
    if (m_entries[index].ocrText == value)
        return;
    m_entries[index].ocrText = value;
    emit changed();
    save();
}

void HistoryStore::recognize(const QUuid &id, const QImage &image, bool markEmpty)
{
    if (!m_recognizer)
        return;
    QString path;
    if (image.isNull()) {
        const auto it = std::find_if(m_entries.cbegin(), m_entries.cend(), [&](const HistoryEntry &e) { return e.id == id; });
        if (it == m_entries.cend())
            return;
        path = it->filePath;
    }
    ++m_pendingRecognitions;
    m_recognizer(image, path, this, [this, id, markEmpty](std::optional<QString> text) {
        --m_pendingRecognitions;
        if (text)
            setOCRText(id, *text, markEmpty);
    });
}

void HistoryStore::startOCRBackfill()
{
    // Newest first, one after another on the recognizer's single worker; the
    // files are opened there, not here.
    for (const HistoryEntry &e : std::as_const(m_entries)) {
        if (e.ocrText.isEmpty())
            recognize(e.id, QImage(), true);
    }
}

std::optional<QImage> HistoryStore::readImageFile(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QImageReader reader(path);
    reader.setAllocationLimit(imageAllocationLimitMB);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    return image;
}
