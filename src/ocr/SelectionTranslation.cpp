#include "ocr/SelectionTranslation.h"

#include "core/Log.h"
#include "ocr/AIResultWindowManager.h"

#include <QClipboard>
#include <QGuiApplication>

// On X11 the text the user has selected in any application is the PRIMARY
// selection, so no synthetic copy command (and no pasteboard juggling) is needed.
void translateSelectedText()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QString text = clipboard->supportsSelection() ? clipboard->text(QClipboard::Selection).trimmed() : QString();
    if (text.isEmpty()) {
        qCInfo(lcAI) << "Selection translation: no selected text";
        return;
    }
    AIResultWindowManager::shared().show(text);
}
