#include "DeepLinks.h"

#include <QDir>
#include <QFileInfo>
#include <QHostInfo>
#include <QRegularExpression>

namespace deeplinks {

namespace {

const QString scheme = QStringLiteral("quorvel");

bool startsWithScheme(const QString &text, QString *schemeOut = nullptr)
{
    // RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    for (qsizetype i = 0; i < colon; ++i) {
        const QChar c = text[i];
        const bool ok = (c.isLetter() && c.unicode() < 128) || (i > 0 && ((c.isDigit() && c.unicode() < 128) || c == u'+' || c == u'-' || c == u'.'));
        if (!ok)
            return false;
    }
    if (schemeOut)
        *schemeOut = text.left(colon);
    return true;
}

bool isFileUrlText(const QString &text)
{
    QString s;
    return startsWithScheme(text, &s) && s.compare(QLatin1String("file"), Qt::CaseInsensitive) == 0;
}

bool isLocalHost(const QString &host)
{
    return host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
        || host.compare(QHostInfo::localHostName(), Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<QString> Link::firstValue(const QString &name) const
{
    for (const auto &[key, value] : query) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

std::optional<Link> parseLink(const QString &text)
{
    QString s;
    if (!startsWithScheme(text, &s) || s != scheme)
        return std::nullopt;
    QString rest = text.mid(scheme.size() + 1);
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        rest.truncate(hash);
    if (!rest.startsWith(QLatin1String("//")))
        return std::nullopt;  // "quorvel:capture" has no host
    rest = rest.mid(2);
    const qsizetype end = rest.indexOf(QRegularExpression(QStringLiteral("[/?]")));
    QString authority = end >= 0 ? rest.left(end) : rest;
    // user-info and port are not part of the host
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0)
        authority = authority.mid(at + 1);
    const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0 && !authority.endsWith(QLatin1Char(']')))
        authority.truncate(colon);
    Link link;
    link.host = QUrl::fromPercentEncoding(authority.toUtf8());
    if (link.host.isEmpty())
        return std::nullopt;
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    if (question >= 0) {
        const QString queryText = rest.mid(question + 1);
        for (const QString &pair : queryText.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            const QString key = eq >= 0 ? pair.left(eq) : pair;
            const QString value = eq >= 0 ? pair.mid(eq + 1) : QString();
            link.query.append({QUrl::fromPercentEncoding(key.toUtf8()), QUrl::fromPercentEncoding(value.toUtf8())});
        }
    }
    return link;
}

QList<OpenCommand> commandsForOpenedItems(const QStringList &items)
{
    QList<OpenCommand> commands;
    // Files first: a list that holds an image and a link opens the image first.
    for (const QString &item : items) {
        if (isFileUrlText(item)) {
            const QUrl url(item);
            OpenCommand c;
            c.kind = OpenCommand::Kind::openImage;
            // The file URL goes through the same resolution as an edit link's path.
            c.path = item;
            if (url.isValid() && isLocalHost(url.host()))
                c.path = url.path(QUrl::FullyDecoded);
            commands.append(c);
        } else if (!startsWithScheme(item)) {
            OpenCommand c;
            c.kind = OpenCommand::Kind::openImage;
            c.path = item;
            commands.append(c);
        }
    }
    for (const QString &item : items) {
        const auto link = parseLink(item);
        if (!link)
            continue;
        if (link->host == QLatin1String("capture")) {
            OpenCommand c;
            c.kind = OpenCommand::Kind::captureLink;
            const auto mode = link->firstValue(QStringLiteral("mode"));
            c.mode = (mode && !mode->isEmpty()) ? *mode : QStringLiteral("region");
            c.source = link->firstValue(QStringLiteral("x-source")).value_or(QString());
            commands.append(c);
        } else if (link->host == QLatin1String("edit")) {
            OpenCommand c;
            c.kind = OpenCommand::Kind::openImage;
            c.path = link->firstValue(QStringLiteral("path")).value_or(QString());
            c.source = link->firstValue(QStringLiteral("x-source")).value_or(QString());
            commands.append(c);
        }
    }
    return commands;
}

std::optional<QString> captureLinkActionRaw(const QString &mode)
{
    if (mode.isEmpty() || mode == QLatin1String("region"))
        return QStringLiteral("capture");
    if (mode == QLatin1String("scroll"))
        return QStringLiteral("scrollingCapture");
    if (mode == QLatin1String("delayed"))
        return QStringLiteral("delayedCapture");
    if (mode == QLatin1String("record"))
        return QStringLiteral("recordArea");
    if (mode == QLatin1String("ocr"))
        return QStringLiteral("captureWithAI");
    return std::nullopt;
}

QString captureLinkReportedAction(const QString &mode)
{
    return QStringLiteral("capture:") + (mode.isEmpty() ? QStringLiteral("region") : mode);
}

std::optional<QUrl> resolveImageFileURL(const QString &text)
{
    QString path = text.trimmed();
    if (path.isEmpty())
        return std::nullopt;
    if (path.toLower().startsWith(QLatin1String("file://"))) {
        const QUrl url(path);
        if (!url.isValid() || url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
            return std::nullopt;
        // A file URL that names another machine does not name a file here.
        if (!isLocalHost(url.host()))
            return std::nullopt;
        path = url.path(QUrl::FullyDecoded);
    }
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    if (QFileInfo::exists(path))
        return QUrl::fromLocalFile(path);
    if (path.contains(QLatin1Char('%'))) {
        const QString decoded = QUrl::fromPercentEncoding(path.toUtf8());
        if (decoded != path && QFileInfo::exists(decoded))
            return QUrl::fromLocalFile(decoded);
    }
    return QUrl::fromLocalFile(path);
}

QStringList openItemsFromArguments(const QStringList &arguments, const QString &workingDir)
{
    QStringList items;
    const QDir dir(workingDir);
    for (const QString &arg : arguments) {
        if (arg.isEmpty())
            continue;
        QString s;
        if (startsWithScheme(arg, &s) && !QFileInfo::exists(dir.absoluteFilePath(arg))) {
            items.append(arg);
            continue;
        }
        items.append(QDir::cleanPath(dir.absoluteFilePath(arg)));
    }
    return items;
}

} // namespace deeplinks
