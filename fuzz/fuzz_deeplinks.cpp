// Links and opened items: lines of the input are command-line items; each is
// also parsed as a link, mapped to its action and resolved as a file.
#include "FuzzSupport.h"

#include "app/DeepLinks.h"

#include <QStringList>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzsupport::startApplication(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList items = QString::fromUtf8(fuzzsupport::bytes(data, size)).split(QLatin1Char('\n'));
    const QStringList opened = deeplinks::openItemsFromArguments(items, QStringLiteral("/tmp"));
    const QList<deeplinks::OpenCommand> commands = deeplinks::commandsForOpenedItems(opened);
    // At most one command per opened item; a capture command always has an
    // action text to report.
    FUZZ_CHECK(commands.size() <= opened.size());
    for (const deeplinks::OpenCommand &c : commands) {
        if (c.kind == deeplinks::OpenCommand::Kind::captureLink)
            FUZZ_CHECK(deeplinks::captureLinkReportedAction(c.mode).startsWith(QStringLiteral("capture:")));
    }
    for (const QString &item : items) {
        if (const auto link = deeplinks::parseLink(item)) {
            FUZZ_CHECK(!link->host.isEmpty());
            if (const auto mode = link->firstValue(QStringLiteral("mode")))
                (void)deeplinks::captureLinkActionRaw(*mode);
        }
        (void)deeplinks::resolveImageFileURL(item);
    }
    return 0;
}
