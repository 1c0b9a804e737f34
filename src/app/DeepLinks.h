#pragma once
// How links of the "quorvel" scheme and opened files become commands. Pure
// functions: the application state only carries the commands out. A link can
// only ask for a capture or for an image to be shown in the editor; nothing a
// link carries ever becomes a command line or a program to run.
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace deeplinks {

// What one opened item asks for.
struct OpenCommand {
    enum class Kind { openImage, captureLink };
    Kind kind = Kind::openImage;
    QString mode;    // captureLink: the mode text ("region" when none was given)
    QString path;    // openImage: the path text (a file path or a "file://" URL)
    QString source;  // the "x-source" text; empty for files opened with the app

    bool operator==(const OpenCommand &) const = default;
};

// A parsed "quorvel:" link: the host and the first value of each query item
// (nothing when the item is absent; an empty text when it has no value).
struct Link {
    QString host;
    QList<std::pair<QString, QString>> query;
    std::optional<QString> firstValue(const QString &name) const;
};

// Parses a link of the "quorvel" scheme (compared exactly). Nothing for any
// other scheme or a link without a host. Hosts are kept as written, so
// "Capture" stays distinct from "capture".
std::optional<Link> parseLink(const QString &text);

// Turns the opened items (command-line arguments of this or a second process,
// as given: absolute paths, "file:" URLs, "quorvel:" links) into commands:
// every file first, in order, then every link, in order. Anything else is dropped.
QList<OpenCommand> commandsForOpenedItems(const QStringList &items);

// The action a capture link's mode asks for, as the raw value of its
// HotkeyAction; nothing for a mode outside the table (exact, case-sensitive).
std::optional<QString> captureLinkActionRaw(const QString &mode);

// The action text reported for a capture link: "capture:" + mode, or
// "capture:region" when the mode is empty.
QString captureLinkReportedAction(const QString &mode);

// The file URL a path text names, or nothing: trims, accepts an absolute path
// or a "file://" URL (no host, "localhost" or this machine's name), decodes a
// percent-encoded path when only the decoded form exists.
std::optional<QUrl> resolveImageFileURL(const QString &text);

// Turns command-line arguments into items to open or forward: links and
// "file:" URLs stay as they are, anything else is taken as a path and made
// absolute against `workingDir` (the receiving instance may run elsewhere).
QStringList openItemsFromArguments(const QStringList &arguments, const QString &workingDir);

} // namespace deeplinks
