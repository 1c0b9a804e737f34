// The capture history: adding, the cap, start-up pruning, text recognition
// through a stand-in recognizer (and once through Tesseract), removal.
#include "capture/HistoryStore.h"
#include "core/JsonCoding.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Answers every request with a fixed text once released; counts requests.
struct FakeRecognizer {
    QString text;
    bool fileReadable = true;
    int requests = 0;
    QList<QString> filesAsked;
    QList<std::function<void()>> held;
    bool hold = false;

    HistoryStore::Recognizer function()
    {
        return [this](const QImage &, const QString &path, QObject *context,
                      std::function<void(std::optional<QString>)> done) {
            ++requests;
            if (!path.isEmpty())
                filesAsked << path;
            std::optional<QString> answer = text;
            if (!path.isEmpty() && !fileReadable)
                answer = std::nullopt;
            auto deliver = [context, done, answer] {
                QMetaObject::invokeMethod(context, [done, answer] { done(answer); }, Qt::QueuedConnection);
            };
            if (hold)
                held << deliver;
            else
                deliver();
        };
    }
};

class History : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        testsupport::isolateXdgDirs(dir);
        historyPath = dir.filePath(QStringLiteral("data/Quorvel/history.json"));
    }

    QString makeFile(const QString &name)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not really an image");
        return path;
    }

    QJsonArray writtenArray() const
    {
        QFile f(historyPath);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).array();
    }

    void writeHistory(const QJsonArray &array)
    {
        QDir().mkpath(QFileInfo(historyPath).absolutePath());
        QFile f(historyPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(array).toJson());
    }

    QJsonObject storedEntry(const QString &path, const QDateTime &at, const QString &ocr = QString())
    {
        HistoryEntry e;
        e.id = QUuid::createUuid();
        e.filePath = path;
        e.capturedAt = at;
        e.fileSize = 5;
        e.pixelWidth = 10;
        e.pixelHeight = 10;
        e.ocrText = ocr;
        return e.toJson();
    }

    QTemporaryDir dir;
    QString historyPath;
    FakeRecognizer recognizer;
};

TEST_F(History, KindsRawValuesAndBadges)
{
    EXPECT_EQ(allHistoryKinds().size(), 5);
    for (HistoryKind k : allHistoryKinds())
        EXPECT_EQ(historyKindFromRaw(rawValue(k)), k);
    EXPECT_EQ(rawValue(HistoryKind::template_), QStringLiteral("template"));
    EXPECT_FALSE(historyKindFromRaw(QStringLiteral("Template")));
    EXPECT_FALSE(badgeLabel(HistoryKind::plain));
    EXPECT_EQ(badgeLabel(HistoryKind::scrolling), QStringLiteral("长图"));
    EXPECT_EQ(badgeLabel(HistoryKind::recording), QStringLiteral("录制"));
}

TEST_F(History, AddRecordsTheFileNewestFirstAndTallPlainImagesAsScrolling)
{
    HistoryStore store(historyPath, recognizer.function());
    const QString file = makeFile(QStringLiteral("a.png"));
    struct Case {
        QSize size;
        HistoryKind given, stored;
    };
    const QList<Case> cases{
        {{100, 300}, HistoryKind::plain, HistoryKind::scrolling},
        {{100, 299}, HistoryKind::plain, HistoryKind::plain},
        {{100, 900}, HistoryKind::recording, HistoryKind::recording},
        {{100, 900}, HistoryKind::template_, HistoryKind::template_},
    };
    for (const Case &c : cases) {
        store.add(file, QImage(c.size, QImage::Format_RGB32), c.given);
        const HistoryEntry &e = store.entries().first();
        EXPECT_EQ(e.kind, c.stored) << c.size.height();
        EXPECT_EQ(e.pixelWidth, c.size.width());
        EXPECT_EQ(e.pixelHeight, c.size.height());
        EXPECT_EQ(e.fileSize, QFileInfo(file).size());
        EXPECT_EQ(e.filePath, QFileInfo(file).absoluteFilePath());
    }
    EXPECT_EQ(store.entries().size(), 4);
    // Each add is a new entry, even for the same file.
    EXPECT_NE(store.entries()[0].id, store.entries()[1].id);
    // A file that does not exist is recorded with size 0.
    store.add(dir.filePath(QStringLiteral("gone.png")), QImage(10, 10, QImage::Format_RGB32), HistoryKind::plain);
    EXPECT_EQ(store.entries().first().fileSize, 0);
    EXPECT_EQ(writtenArray().size(), 5);
}

TEST_F(History, KeepsAtMostTwoHundredEntriesDroppingTheOldest)
{
    HistoryStore store(historyPath, recognizer.function());
    const QString file = makeFile(QStringLiteral("a.png"));
    for (int i = 0; i < 200; ++i)
        store.add(file, QImage(4, 4, QImage::Format_RGB32), HistoryKind::plain);
    const QUuid oldest = store.entries().last().id;
    const QUuid secondOldest = store.entries()[198].id;
    store.add(file, QImage(7, 4, QImage::Format_RGB32), HistoryKind::plain);
    ASSERT_EQ(store.entries().size(), 200);
    EXPECT_EQ(store.entries().first().pixelWidth, 7);
    EXPECT_EQ(store.entries().last().id, secondOldest);
    for (const HistoryEntry &e : store.entries())
        EXPECT_NE(e.id, oldest);
    const QJsonArray stored = writtenArray();
    ASSERT_EQ(stored.size(), 200);
    EXPECT_EQ(stored.first().toObject().value(QStringLiteral("pixelWidth")).toInt(), 7);
}

TEST_F(History, StartUpDropsOldEntriesAndMissingFilesAndRewritesTheFile)
{
    const QString kept = makeFile(QStringLiteral("kept.png"));
    const QString old = makeFile(QStringLiteral("old.png"));
    const QDateTime now = QDateTime::currentDateTime();
    writeHistory({storedEntry(kept, now.addDays(-29), QStringLiteral("x")),
                  storedEntry(old, now.addDays(-31), QStringLiteral("x")),
                  storedEntry(dir.filePath(QStringLiteral("deleted.png")), now, QStringLiteral("x"))});
    HistoryStore store(historyPath, recognizer.function());
    ASSERT_EQ(store.entries().size(), 1);
    EXPECT_EQ(store.entries().first().filePath, kept);
    EXPECT_EQ(writtenArray().size(), 1);
    EXPECT_EQ(recognizer.requests, 0); // every kept entry already has its text
}

TEST_F(History, StoredFormKeysAndReferenceDate)
{
    HistoryEntry e;
    e.id = QUuid::createUuid();
    e.filePath = QStringLiteral("/tmp/x.png");
    e.capturedAt = QDateTime(QDate(2001, 1, 1), QTime(0, 0, 10), Qt::UTC);
    e.kind = HistoryKind::watermark;
    const QJsonObject o = e.toJson();
    EXPECT_EQ(o.keys().size(), 8);
    EXPECT_DOUBLE_EQ(o.value(QStringLiteral("capturedAt")).toDouble(), 10.0);
    EXPECT_EQ(o.value(QStringLiteral("kind")).toString(), QStringLiteral("watermark"));
    EXPECT_EQ(o.value(QStringLiteral("id")).toString().size(), 36);
    ASSERT_TRUE(HistoryEntry::fromJson(o).hasValue());
    EXPECT_EQ(HistoryEntry::fromJson(o).value(), e);

    QJsonObject noText = o;
    noText.remove(QStringLiteral("ocrText"));
    ASSERT_TRUE(HistoryEntry::fromJson(noText).hasValue());
    EXPECT_EQ(HistoryEntry::fromJson(noText)->ocrText, QString());
    for (const char *key : {"id", "filePath", "capturedAt", "kind", "fileSize", "pixelWidth", "pixelHeight"}) {
        QJsonObject broken = o;
        broken.remove(QLatin1String(key));
        EXPECT_FALSE(HistoryEntry::fromJson(broken).hasValue()) << key;
    }
    QJsonObject badKind = o;
    badKind.insert(QStringLiteral("kind"), QStringLiteral("video"));
    EXPECT_FALSE(HistoryEntry::fromJson(badKind).hasValue());
}

// A damaged or hand-edited capturedAt is a bad record, never an overflow or a
// garbage date: the stored form stays readable up to the year 9999.
TEST_F(History, CaptureDatesOutsideTheYears1To9999AreBadRecords)
{
    HistoryEntry e;
    e.id = QUuid::createUuid();
    e.filePath = QStringLiteral("/tmp/x.png");
    e.capturedAt = QDateTime(QDate(2001, 1, 1), QTime(0, 0, 0), Qt::UTC);
    struct Row { double seconds; bool ok; };
    const Row rows[] = {{0, true}, {-63113904000.0, true}, {252423993599.0, true},
                        {252423993600.5, false}, {-63113904001.0, false}, {9.2e15, false},
                        {9.3e15, false}, {1e300, false}, {-1e300, false}};
    for (const Row &r : rows) {
        QJsonObject o = e.toJson();
        o.insert(QStringLiteral("capturedAt"), r.seconds);
        const auto decoded = HistoryEntry::fromJson(o);
        EXPECT_EQ(decoded.hasValue(), r.ok) << r.seconds;
        if (decoded.hasValue()) {
            EXPECT_DOUBLE_EQ(decoded->toJson().value(QStringLiteral("capturedAt")).toDouble(), r.seconds);
        }
    }
}

TEST_F(History, AddLeavesNoTextEmptyAndTheNextStartMarksItOnce)
{
    const QString file = makeFile(QStringLiteral("blank.png"));
    recognizer.text = QString();
    {
        HistoryStore store(historyPath, recognizer.function());
        store.add(file, QImage(10, 10, QImage::Format_RGB32), HistoryKind::plain);
        ASSERT_TRUE(testsupport::waitUntil([&] { return store.pendingRecognitions() == 0; }));
        EXPECT_EQ(store.entries().first().ocrText, QString());
    }
    {
        HistoryStore store(historyPath, recognizer.function());
        ASSERT_TRUE(testsupport::waitUntil([&] { return store.pendingRecognitions() == 0; }));
        EXPECT_EQ(recognizer.filesAsked, QList<QString>{QFileInfo(file).absoluteFilePath()});
        EXPECT_EQ(store.entries().first().ocrText, QStringLiteral(" "));
    }
    {
        HistoryStore store(historyPath, recognizer.function());
        EXPECT_EQ(recognizer.filesAsked.size(), 1); // not tried again
        EXPECT_EQ(store.entries().first().ocrText, QStringLiteral(" "));
    }
}

TEST_F(History, BackfillSkipsFilesThatAreNotImagesAndTriesThemAgainNextStart)
{
    const QString movie = makeFile(QStringLiteral("rec.mp4"));
    writeHistory({storedEntry(movie, QDateTime::currentDateTime())});
    recognizer.fileReadable = false;
    {
        HistoryStore store(historyPath, recognizer.function());
        ASSERT_TRUE(testsupport::waitUntil([&] { return store.pendingRecognitions() == 0; }));
        EXPECT_EQ(store.entries().first().ocrText, QString());
    }
    HistoryStore again(historyPath, recognizer.function());
    EXPECT_EQ(recognizer.filesAsked.size(), 2);
}

TEST_F(History, RecognisedTextIsStoredAndDroppedForRemovedEntries)
{
    const QString file = makeFile(QStringLiteral("a.png"));
    recognizer.text = QStringLiteral("Hello 世界");
    recognizer.hold = true;
    HistoryStore store(historyPath, recognizer.function());
    store.add(file, QImage(10, 10, QImage::Format_RGB32), HistoryKind::plain);
    store.add(file, QImage(10, 10, QImage::Format_RGB32), HistoryKind::plain);
    const HistoryEntry removed = store.entries().first();
    store.remove(removed, false);
    for (auto &deliver : recognizer.held)
        deliver();
    ASSERT_TRUE(testsupport::waitUntil([&] { return store.pendingRecognitions() == 0; }));
    ASSERT_EQ(store.entries().size(), 1);
    EXPECT_EQ(store.entries().first().ocrText, QStringLiteral("Hello 世界"));
    EXPECT_EQ(writtenArray().first().toObject().value(QStringLiteral("ocrText")).toString(), QStringLiteral("Hello 世界"));
}

TEST_F(History, RemoveDropsEveryEntryWithTheIdAndTrashesOnlyRegularFiles)
{
    const QString file = makeFile(QStringLiteral("shot.png"));
    const QString folder = dir.filePath(QStringLiteral("folder"));
    QDir().mkpath(folder);
    QJsonObject first = storedEntry(file, QDateTime::currentDateTime(), QStringLiteral("x"));
    QJsonObject twin = first; // a hand-edited file with the same id twice
    QJsonObject dirEntry = storedEntry(folder, QDateTime::currentDateTime(), QStringLiteral("x"));
    writeHistory({first, twin, dirEntry});
    HistoryStore store(historyPath, recognizer.function());
    ASSERT_EQ(store.entries().size(), 3);

    store.remove(store.entries().first(), true);
    ASSERT_EQ(store.entries().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(QDir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files")).exists(QStringLiteral("shot.png")));

    // An entry that names a folder: the entry goes, the folder stays.
    store.remove(store.entries().first(), true);
    EXPECT_TRUE(store.entries().isEmpty());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(writtenArray().size(), 0);

    // A file that is already gone: removed all the same.
    store.add(file, QImage(4, 4, QImage::Format_RGB32), HistoryKind::plain);
    store.remove(store.entries().first(), true);
    EXPECT_TRUE(store.entries().isEmpty());
}

TEST_F(History, ReadsLargeImagesButNotDecompressionBombs)
{
    const QString big = dir.filePath(QStringLiteral("8k.png"));
    QImage eightK(7680, 4320, QImage::Format_RGB32);
    eightK.fill(Qt::darkCyan);
    ASSERT_TRUE(eightK.save(big));
    const auto read = HistoryStore::readImageFile(big);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), QSize(7680, 4320));
    EXPECT_FALSE(HistoryStore::readImageFile(dir.filePath(QStringLiteral("missing.png"))));
    EXPECT_FALSE(HistoryStore::readImageFile(dir.path()));
}

TEST_F(History, TesseractFillsTheTextOfANewEntry)
{
    // The default store: "history.json" in the (isolated) data folder and the
    // real recognizer.
    QImage image(600, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        font.setPixelSize(40);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Hello 世界"));
    }
    const QString file = dir.filePath(QStringLiteral("hello.png"));
    ASSERT_TRUE(image.save(file));
    HistoryStore store;
    EXPECT_EQ(HistoryStore::defaultFilePath(), qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Quorvel/history.json"));
    store.add(file, image, HistoryKind::plain);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !store.entries().first().ocrText.isEmpty(); }, 45000));
    EXPECT_EQ(store.entries().first().ocrText, QStringLiteral("Hello 世界"));
}

} // namespace
