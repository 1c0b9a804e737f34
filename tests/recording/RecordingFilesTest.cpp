// Recording file names and places: exclusive ".part" files, renaming without
// overwriting, the private temporary folder, and history entries.
#include "capture/HistoryStore.h"
#include "recording/SyntheticTestVideo.h"
#include "recording/RecordingFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <QRandomGenerator>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads the whole file, or gives an empty array when it cannot be opened. A missing file therefore
// reads the same as an empty one, and the expectations below only compare against non-empty
// contents.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An ASSERT inside a void helper only returns from the helper, so a failed open does not stop the
// calling test. For QFile, WriteOnly also truncates, which is why rewriting the source later
// replaces its old bytes.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Stub recognizer for HistoryStore that always answers with an empty QString, not with nullopt.
// The answer is posted to the context object with a queued call, so done runs later from the event
// loop rather than inside the call, as a real asynchronous recognizer would.
HistoryStore::Recognizer noText()
{
    return [](const QImage &, const QString &, QObject *context, std::function<void(std::optional<QString>)> done) {
        QMetaObject::invokeMethod(context, [done] { done(QString()); }, Qt::QueuedConnection);
    };
}

} // namespace

// The stamp is zero-padded with dots in the time part. The current-time form can only be checked
// by its shape, so a pattern is used instead of an exact value.
TEST(RecordingFiles, Names)
{
    EXPECT_EQ(recordingTimestamp(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 31))), QStringLiteral("2026-03-07 09.05.31"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d$)"))
                    .match(recordingTimestamp())
                    .hasMatch());
    EXPECT_EQ(recordingFileName(QStringLiteral("2026-03-07 09.05.31"), QStringLiteral("mp4")),
              QStringLiteral("Quorvel 2026-03-07 09.05.31.mp4"));
    EXPECT_EQ(temporaryRecordingName(QStringLiteral("2026-03-07 09.05.31")),
              QStringLiteral("quorvel-rec-2026-03-07 09.05.31.mp4"));
}

// Two traps are laid before the part is made: the final name is already taken by someone else's
// file, and the first candidate part name is a symlink pointing at an unrelated file.
TEST(RecordingFiles, PartsAreExclusiveAndRenamedWithoutOverwriting)
{
    QTemporaryDir dir;
    const QString name = QStringLiteral("Quorvel 2026-03-07 09.05.31.mp4");
    // Someone else's file and a link where our part would go stay untouched.
    writeFile(dir.filePath(name), "theirs");
    const QString victim = dir.filePath(QStringLiteral("victim"));
    writeFile(victim, "victim");
    // The link sits exactly at the first name createPartFile would try, the hidden ".<name>.part".
    // Opening through it would overwrite "victim", so the call must step on to a numbered part
    // name instead.
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(),
                        QFile::encodeName(dir.filePath(QStringLiteral(".") + name + QStringLiteral(".part"))).constData()),
              0);

    QString why;
    std::optional<PartFile> part = createPartFile(dir.path(), name, 0600, &why);
    ASSERT_TRUE(part) << why.toStdString();
    // The number goes before ".part". Getting "2" shows the plain part name was refused because
    // the link already held it.
    EXPECT_EQ(QFileInfo(part->path).fileName(), QStringLiteral(".") + name + QStringLiteral(".2.part"));
    EXPECT_EQ(::write(part->fd, "ours", 4), 4);
    ::close(part->fd);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(part->path).constData(), &st), 0);
    // Masking with 0777 drops the file-type bits of st_mode, so only the permission bits are
    // compared with the 0600 that was passed in.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Committing picks the first free final name. "theirs" holds the plain name, so " 2" is
    // inserted before the extension, and no file is left at the part's own path.
    const std::optional<QString> final = commitPartFile(*part, &why);
    ASSERT_TRUE(final) << why.toStdString();
    EXPECT_EQ(*final, dir.filePath(QStringLiteral("Quorvel 2026-03-07 09.05.31 2.mp4")));
    EXPECT_EQ(contents(*final), QByteArray("ours"));
    EXPECT_EQ(contents(dir.filePath(name)), QByteArray("theirs"));
    EXPECT_EQ(contents(victim), QByteArray("victim"));
    EXPECT_FALSE(QFile::exists(part->path));

    // A folder that does not exist: no part, a reason.
    EXPECT_FALSE(createPartFile(dir.filePath(QStringLiteral("missing")), name, 0600, &why));
    EXPECT_FALSE(why.isEmpty());
}

// XDG_CACHE_HOME is pointed at a scratch folder so makeRecordingTempFolder creates its folders
// there. Each call makes a new folder, which lets this test fake three earlier runs side by side.
TEST(RecordingFiles, TemporaryFolderIsPrivateAndLeftoversAreKept)
{
    QTemporaryDir home;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path()));
    const std::optional<QString> folder = makeRecordingTempFolder();
    ASSERT_TRUE(folder);
    // absolutePath() of the folder is its parent directory, so this checks the folder sits
    // directly inside the cache's app folder.
    EXPECT_EQ(QFileInfo(*folder).absolutePath(), home.filePath(QStringLiteral("Quorvel")));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(*folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // An earlier run's finished recording, and the unfinished ".part" of
    // another that shows a picture, are kept; a ".part" cut off before its
    // first frame goes; a folder holding something else keeps that, and a
    // link to a folder is not followed.
    ASSERT_FALSE(writeSyntheticTestVideo(QDir(*folder).filePath(temporaryRecordingName(QStringLiteral("2026-01-01 00.00.00"))),
                                         15, 320, 240)
                     .has_value());
    // The second run's folder holds a numbered part that does contain a video. It must be kept as
    // a recording even though it never got its final name.
    const std::optional<QString> cut = makeRecordingTempFolder();
    ASSERT_TRUE(cut);
    const QString playable = QDir(*cut).filePath(QStringLiteral(".quorvel-rec-2026-01-02 00.00.00.mp4.2.part"));
    ASSERT_FALSE(writeSyntheticTestVideo(playable, 15, 160, 120).has_value());
    const std::optional<QString> other = makeRecordingTempFolder();
    ASSERT_TRUE(other);
    // Bytes that are no video stand for a part cut off before its first frame. It is expected to
    // be deleted, while the unrelated notes.txt beside it stays.
    writeFile(QDir(*other).filePath(QStringLiteral(".quorvel-rec-2026-01-03 00.00.00.mp4.part")), "no frame");
    writeFile(QDir(*other).filePath(QStringLiteral("notes.txt")), "keep");
    QTemporaryDir outside;
    writeFile(outside.filePath(QStringLiteral("quorvel-rec-x.mp4")), "outside");
    // A link inside the cache folder leads to an outside folder holding a name that looks like a
    // recording. The scan must not follow it, so that file stays as it is.
    ASSERT_EQ(::symlink(QFile::encodeName(outside.path()).constData(),
                        QFile::encodeName(home.filePath(QStringLiteral("Quorvel/rec-LINKED"))).constData()),
              0);

    // A save folder it cannot move into leaves every recording in place.
    QTemporaryDir save;
    HistoryStore store(save.filePath(QStringLiteral("history.json")), noText());
    // With a save folder that does not exist, nothing is moved: an empty list comes back, both
    // videos stay where they were, and no history entry is added.
    EXPECT_TRUE(keepStaleRecordings(save.filePath(QStringLiteral("missing")), &store).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(QDir(*folder).filePath(temporaryRecordingName(QStringLiteral("2026-01-01 00.00.00")))));
    EXPECT_TRUE(QFileInfo::exists(playable));
    EXPECT_TRUE(store.entries().isEmpty());

    // The kept names are built from each file's timestamp. The finished file and the playable part
    // both come out under the plain final naming.
    const QStringList kept = keepStaleRecordings(save.path(), &store);
    const QStringList expected = {save.filePath(QStringLiteral("Quorvel 2026-01-01 00.00.00.mp4")),
                                  save.filePath(QStringLiteral("Quorvel 2026-01-02 00.00.00.mp4"))};
    // Compared as sets, because the test fixes no order for scanning the folders.
    EXPECT_EQ(QSet<QString>(kept.begin(), kept.end()), QSet<QString>(expected.begin(), expected.end()));
    for (const QString &path : expected)
        EXPECT_FALSE(recordingThumbnail(path).isNull()) << qPrintable(path);
    ASSERT_EQ(store.entries().size(), 2);
    EXPECT_EQ(store.entries()[0].kind, HistoryKind::recording);
    // Folders whose recordings were moved away disappear. The third folder is only emptied of its
    // part, since notes.txt must survive in it.
    EXPECT_FALSE(QFileInfo::exists(*folder));
    EXPECT_FALSE(QFileInfo::exists(*cut));
    EXPECT_FALSE(QFileInfo::exists(QDir(*other).filePath(QStringLiteral(".quorvel-rec-2026-01-03 00.00.00.mp4.part"))));
    EXPECT_EQ(contents(QDir(*other).filePath(QStringLiteral("notes.txt"))), QByteArray("keep"));
    EXPECT_EQ(contents(outside.filePath(QStringLiteral("quorvel-rec-x.mp4"))), QByteArray("outside"));
    qunsetenv("XDG_CACHE_HOME");
}

// addRecordingToHistory reads the pixel size from the file itself. It picks the reader by
// extension regardless of letter case, and a file it cannot read is silently skipped.
TEST(RecordingFiles, HistoryEntries)
{
    QTemporaryDir dir;
    HistoryStore store(dir.filePath(QStringLiteral("history.json")), noText());
    const QString video = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_FALSE(writeSyntheticTestVideo(video, 15, 320, 240).has_value());

    addRecordingToHistory(video, &store);
    ASSERT_EQ(store.entries().size(), 1);
    EXPECT_EQ(store.entries().first().kind, HistoryKind::recording);
    EXPECT_EQ(store.entries().first().pixelWidth, 320);
    EXPECT_EQ(store.entries().first().pixelHeight, 240);

    // An upper-case ".GIF" is read as a GIF: an MP4 under that name has no
    // GIF frame, so nothing is added.
    const QString disguised = dir.filePath(QStringLiteral("clip.GIF"));
    // QFile::copy refuses an existing target, and the target name is fresh in this temporary
    // folder.
    ASSERT_TRUE(QFile::copy(video, disguised));
    addRecordingToHistory(disguised, &store);
    EXPECT_EQ(store.entries().size(), 1);

    // A truncated MP4 adds nothing.
    const QString truncated = dir.filePath(QStringLiteral("cut.mp4"));
    // Only the first 600 bytes are kept, so the video cannot be read and no entry may appear.
    writeFile(truncated, contents(video).left(600));
    addRecordingToHistory(truncated, &store);
    EXPECT_EQ(store.entries().size(), 1);

    // A real GIF named with upper case takes the first-frame path.
    const QString tiny = dir.filePath(QStringLiteral("tiny.GIF"));
    // A small GIF stored inline. Its expected width of 2 comes from the assertion below.
    writeFile(tiny, QByteArray::fromBase64("R0lGODlhAgABAIAAAP8AAAAA/yH5BAAAAAAALAAAAAACAAEAAAICBAoAOw=="));
    addRecordingToHistory(tiny, &store);
    ASSERT_EQ(store.entries().size(), 2);
    // first() is the newest entry, so after the video and then this GIF, the GIF is at the front.
    EXPECT_EQ(store.entries().first().filePath, tiny);
    EXPECT_EQ(store.entries().first().pixelWidth, 2);

    // Without a store nothing happens.
    addRecordingToHistory(video, nullptr);
    // A null store is simply a no-op; the count stays at 2.
    EXPECT_EQ(store.entries().size(), 2);
}

// When GIF conversion fails, the temporary MP4 is moved into the save folder under the usual final
// name. The temporary folder is removed, and the kept file gets a history entry.
TEST(RecordingFiles, FailedGifKeepsTheRecording)
{
    QTemporaryDir home;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path()));
    QTemporaryDir saveFolder;
    HistoryStore store(saveFolder.filePath(QStringLiteral("history.json")), noText());
    const std::optional<QString> temp = makeRecordingTempFolder();
    ASSERT_TRUE(temp);
    const QString stamp = QStringLiteral("2026-03-07 09.05.31");
    const QString mp4 = QDir(*temp).filePath(temporaryRecordingName(stamp));
    ASSERT_FALSE(writeSyntheticTestVideo(mp4, 15, 320, 240).has_value());
    // A file of that name is already there: it stays.
    writeFile(saveFolder.filePath(QStringLiteral("Quorvel 2026-03-07 09.05.31.mp4")), "earlier");

    // The stamp chooses the final name. Because "earlier" already holds the plain name, the kept
    // file takes " 2".
    const std::optional<QString> kept = keepRecordingAfterFailedGif(mp4, saveFolder.path(), stamp, &store);
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, saveFolder.filePath(QStringLiteral("Quorvel 2026-03-07 09.05.31 2.mp4")));
    EXPECT_EQ(contents(saveFolder.filePath(QStringLiteral("Quorvel 2026-03-07 09.05.31.mp4"))), QByteArray("earlier"));
    EXPECT_FALSE(QFileInfo::exists(*temp));
    ASSERT_EQ(store.entries().size(), 1);
    EXPECT_EQ(store.entries().first().filePath, *kept);
    // The message appends a sentence to the given error text that names only the kept file's name,
    // without its folder.
    EXPECT_EQ(failedGifMessage(QStringLiteral("转码失败：GIF 写入失败"), *kept),
              QStringLiteral("转码失败：GIF 写入失败，录像已另存为 Quorvel 2026-03-07 09.05.31 2.mp4"));
    qunsetenv("XDG_CACHE_HOME");
}

// The save folder on another file system than the cache (/dev/shm is a RAM
// disk): rename(2) fails with EXDEV, and the file is copied instead.
TEST(RecordingFiles, MovesAcrossFileSystemsByADurableCopy)
{
    // Only meaningful when the two folders report different st_dev values, because rename(2)
    // succeeds within one file system and the copy path would never run.
    QTemporaryDir disk;
    QTemporaryDir ram(QStringLiteral("/dev/shm/quorvel-test-XXXXXX"));
    ASSERT_TRUE(disk.isValid() && ram.isValid());
    struct stat a {}, b {};
    ASSERT_EQ(::stat(QFile::encodeName(disk.path()).constData(), &a), 0);
    ASSERT_EQ(::stat(QFile::encodeName(ram.path()).constData(), &b), 0);
    if (a.st_dev == b.st_dev)
        GTEST_SKIP() << "/dev/shm is on the same file system here";

    // Larger than one copy buffer, and not a whole number of them.
    QByteArray bytes(3 * (1 << 20) + 12345, Qt::Uninitialized);
    // fillRange counts quint32 words: 3158073 bytes / 4 = 789518 words, which fill 3158072 bytes.
    // The last byte keeps whatever was there, but it is written and compared from the same array.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    const QString source = disk.filePath(QStringLiteral("quorvel-rec-x.mp4"));
    writeFile(source, bytes);
    // Occupies the wanted name, so the move must also pick " 2" when copying across file systems.
    writeFile(ram.filePath(QStringLiteral("Quorvel x.mp4")), "earlier");

    QString why;
    std::optional<QString> moved = moveToFreeName(source, ram.path(), QStringLiteral("Quorvel x.mp4"), &why);
    ASSERT_TRUE(moved) << why.toStdString();
    EXPECT_EQ(*moved, ram.filePath(QStringLiteral("Quorvel x 2.mp4")));
    EXPECT_EQ(contents(*moved), bytes);
    EXPECT_EQ(contents(ram.filePath(QStringLiteral("Quorvel x.mp4"))), QByteArray("earlier"));
    EXPECT_FALSE(QFileInfo::exists(source));
    // Hidden files are listed too, so a leftover dot-part would raise the count above "earlier"
    // plus the moved file.
    EXPECT_EQ(QDir(ram.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "a part is left";

    // A copy that cannot be completed (here: a file size limit, as a full
    // disk would stop it) leaves the source as it was and nothing beside it.
    writeFile(source, bytes);
    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with EFBIG instead of killing the test
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit oldLimit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
    rlimit small = oldLimit;
    // A 1 MiB limit against a file of about 3 MiB makes the copy stop partway.
    small.rlim_cur = 1 << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit and the handler are put back right after this single call, before any assertion
    // could return early and leave them in place.
    moved = moveToFreeName(source, ram.path(), QStringLiteral("Quorvel y.mp4"), &why);
    ::setrlimit(RLIMIT_FSIZE, &oldLimit);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(moved);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(contents(source), bytes);
    // Still two files, the same pair as before: the copy that broke off must leave no extra file
    // in the target folder.
    EXPECT_EQ(QDir(ram.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "the failed copy is left";
}
