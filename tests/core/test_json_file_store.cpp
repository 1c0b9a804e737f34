#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "core/JSONFileStore.h"
#include "core/JsonCoding.h"

namespace {

// A record shaped like a history entry.
struct Entry {
    QUuid id;
    QString filePath;
    QDateTime capturedAt;
    qint64 fileSize = 0;

    QJsonObject toJson() const
    {
        return {{"id", json::uuidString(id)},
                {"filePath", filePath},
                {"capturedAt", json::secondsSinceReferenceDate(capturedAt)},
                {"fileSize", double(fileSize)}};
    }
    static Expected<Entry, JsonError> fromJson(const QJsonValue &v)
    {
        Entry e;
        json::ObjectReader r(v, QString());
        r.required("id", e.id);
        r.required("filePath", e.filePath);
        r.required("capturedAt", e.capturedAt);
        r.required("fileSize", e.fileSize);
        if (!r.ok())
            return unexpected(*r.error());
        return e;
    }
    bool operator==(const Entry &o) const
    {
        return id == o.id && filePath == o.filePath && capturedAt == o.capturedAt && fileSize == o.fileSize;
    }
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(JSONFileStore, RoundTripIntoANewFolderWithSortedKeys)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/a/b/history.json");
    JSONFileStore<QList<Entry>> store(path);
    const QList<Entry> entries{
        {QUuid::createUuid(), QStringLiteral("/tmp/Quorvel 2026-01-02 03.04.05.png"),
         QDateTime::fromMSecsSinceEpoch(1765000000123LL, QTimeZone::utc()), 1234},
        {QUuid::createUuid(), QStringLiteral("截图.png"), QDateTime::fromMSecsSinceEpoch(978307200500LL, QTimeZone::utc()), 0},
    };
    EXPECT_TRUE(store.save(entries));
    const auto loaded = store.load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, entries); // fractional seconds survive

    const QByteArray bytes = readAll(path);
    EXPECT_LT(bytes.indexOf("\"capturedAt\""), bytes.indexOf("\"filePath\""));
    EXPECT_LT(bytes.indexOf("\"fileSize\""), bytes.indexOf("\"id\""));
    EXPECT_TRUE(bytes.contains("\n")); // pretty-printed
    EXPECT_TRUE(bytes.contains(json::uuidString(entries[0].id).toUtf8()));
    EXPECT_TRUE(bytes.contains("\"capturedAt\": 0.5"));
}

TEST(JSONFileStore, MissingFileIsSilent)
{
    QTemporaryDir dir;
    LogCapture log;
    JSONFileStore<QList<Entry>> store(dir.path() + QStringLiteral("/history.json"));
    EXPECT_FALSE(store.load());
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(JSONFileStore, UndecodableFilesAreLoggedAndKeptAside)
{
    const QByteArray contents[] = {
        QByteArray(),                                             // empty file
        QByteArray("{}"),                                         // object where a list is expected
        QByteArray("[{\"id\":\"x\",\"filePath\":\"a\"}]"),       // a record with a bad id
        QByteArray("[1, 2"),                                      // not JSON
    };
    for (const QByteArray &content : contents) {
        SCOPED_TRACE(content.toStdString());
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/history.json");
        writeFile(path, content);
        JSONFileStore<QList<Entry>> store(path);
        LogCapture log;
        EXPECT_FALSE(store.load());
        EXPECT_EQ(log.count(QStringLiteral("JSONFileStore decode failed for history.json: ")), 1) << log.all().toStdString();
        EXPECT_FALSE(log.all().contains(dir.path())); // last path component only

        // The owner starts empty and saves; the user's file must still be there.
        EXPECT_TRUE(store.save({}));
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("history.json.unreadable-*")});
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readAll(dir.path() + QLatin1Char('/') + aside.first()), content);
        EXPECT_EQ(readAll(path).trimmed(), QByteArray("[\n]"));
    }
}

TEST(JSONFileStore, UnwritableFolderIsLoggedAndOldFileKept)
{
    QTemporaryDir dir;
    // A file stands where the folder should be.
    writeFile(dir.path() + QStringLiteral("/Quorvel"), "x");
    JSONFileStore<QList<Entry>> blocked(dir.path() + QStringLiteral("/Quorvel/templates.json"));
    LogCapture log;
    EXPECT_FALSE(blocked.save({}));
    EXPECT_EQ(log.count(QStringLiteral("JSONFileStore save failed for templates.json: ")), 1);

    // A read-only folder: the write fails, the previous file stays byte for byte.
    const QString folder = dir.path() + QStringLiteral("/ro");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/watermarks.json");
    JSONFileStore<QList<Entry>> store(path);
    ASSERT_TRUE(store.save({{QUuid::createUuid(), QStringLiteral("a"), QDateTime::currentDateTimeUtc(), 1}}));
    const QByteArray before = readAll(path);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    if (QFileInfo(folder).isWritable()) // running as root: permissions do not bind
        GTEST_SKIP() << "folder permissions are not enforced for this user";
    EXPECT_FALSE(store.save({}));
    EXPECT_TRUE(log.any(QStringLiteral("JSONFileStore save failed for watermarks.json: ")));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(readAll(path), before);
}
