#pragma once
// Names and places of recording files, and their history entries.
//
// Nothing here deletes a file it did not create: outputs are written to a
// hidden ".<name>.part" beside their final place (created exclusively, never
// through a symbolic link) and renamed to a free name without overwriting.
#include <QDateTime>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

class HistoryStore;

// "yyyy-MM-dd HH.mm.ss" of the current local time, e.g. "2026-03-07 09.05.31".
QString recordingTimestamp();
QString recordingTimestamp(const QDateTime &time);
// "Quorvel <timestamp>.<extension>".
QString recordingFileName(const QString &timestamp, const QString &extension);

// An open ".<name>.part" file in `folder`.
struct PartFile {
    int fd = -1;
    QString path;      // the ".part" path
    QString folder;
    QString finalName; // the name it is meant to get
};

// Creates folder/.<name>.part with O_CREAT|O_EXCL|O_NOFOLLOW (a taken part name
// gets a number: ".<name>.2.part"). `mode` is given to open(2) (the umask
// applies). Nothing and a reason (strerror text) on failure.
std::optional<PartFile> createPartFile(const QString &folder, const QString &name, int mode, QString *error = nullptr);
// Renames the part to `finalName` in its folder, or "<base> 2.<ext>", ... when
// that is taken; never replaces a file. The final path, or nothing (and a reason).
std::optional<QString> commitPartFile(const PartFile &part, QString *error = nullptr);
// Renames any file of ours (e.g. a temporary recording) into `folder` under
// `name` or its first free numbered form, without replacing anything. Across
// file systems the file is copied, flushed to the disk and renamed into place
// before the source is removed; a failed copy leaves the source untouched.
std::optional<QString> moveToFreeName(const QString &source, const QString &folder, const QString &name,
                                      QString *error = nullptr);

// After a failed GIF conversion the recording is not left in the temporary
// folder: the MP4 moves into `saveFolder` as "Quorvel <timestamp>.mp4" (or its
// first free numbered form), the emptied temporary folder goes, and the file
// is added to the history. The new path, or nothing when it could not move
// (the MP4 then stays where it was).
std::optional<QString> keepRecordingAfterFailedGif(const QString &temporaryMp4, const QString &saveFolder,
                                                   const QString &timestamp, HistoryStore *store);
// "<error>，录像已另存为 <file name>".
QString failedGifMessage(const QString &error, const QString &keptPath);
// "<error>，录像仍在 <path>": the recording could not move out of its
// temporary folder (the next start tries again).
QString unmovedGifRecordingMessage(const QString &error, const QString &temporaryMp4);

// A new private folder (0700) for a GIF recording's temporary MP4, under
// $XDG_CACHE_HOME/Quorvel/ (not the shared /tmp, and not the small RAM disk of
// $XDG_RUNTIME_DIR). Nothing when it cannot be made.
std::optional<QString> makeRecordingTempFolder(QString *error = nullptr);
// "quorvel-rec-<timestamp>.mp4".
QString temporaryRecordingName(const QString &timestamp);
// A recording that an earlier run left in a temporary folder under
// $XDG_CACHE_HOME/Quorvel/ (a GIF recording's MP4 whose conversion never
// finished because the app crashed, or that could not move after a failed
// one) is never thrown away: it moves into `saveFolder` as
// "Quorvel <timestamp>.mp4" (or its first free numbered form) and into the
// history of `store`; one that cannot move stays where it is. An unfinished
// ".part" is kept the same way when it shows a picture, else it goes. Only
// emptied folders go, and links are not followed. The new paths.
QStringList keepStaleRecordings(const QString &saveFolder, HistoryStore *store);
// Removes a temporary recording and its folder once the GIF is written.
void removeRecordingTempFolder(const QString &folder);

// The thumbnail of a finished recording: a GIF's first image (read with the
// history's allocation limit), else the first video frame. Null when unreadable.
QImage recordingThumbnail(const QString &path);

// Records a finished recording in `store` with its thumbnail; nothing happens
// when the file yields no image or there is no store. Never fails.
void addRecordingToHistory(const QString &path, HistoryStore *store);
// The same with the app's history store, found through the hook the
// application installs (setRecordingHistoryStore).
void addRecordingToHistory(const QString &path);
void setRecordingHistoryStore(std::function<HistoryStore *()> store);
