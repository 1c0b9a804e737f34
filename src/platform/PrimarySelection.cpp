#include "platform/PrimarySelection.h"

#include <QClipboard>
#include <QGuiApplication>

std::optional<QString> readPrimarySelection()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard || !clipboard->supportsSelection())
        return std::nullopt;
    const QString text = clipboard->text(QClipboard::Selection);
    if (text.isNull())
        return std::nullopt;
    return text;
}
