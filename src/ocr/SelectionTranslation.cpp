#include "ocr/SelectionTranslation.h"

#include "core/Log.h"
#include "core/ToastPresenter.h"
#include "ocr/AIResultWindowManager.h"
#include "platform/PrimarySelection.h"

void translateSelectedText(const std::function<std::optional<QString>()> &readSelection,
                           const std::function<void(const QString &)> &show,
                           const std::function<void(const QString &, const QString &)> &toast)
{
    const QString text = readSelection().value_or(QString()).trimmed();
    if (text.isEmpty()) {
        qCInfo(lcAI, "Selection translation: no selected text");
        toast(QStringLiteral("未检测到选中文字"), QStringLiteral("text.cursor"));
        return;
    }
    show(text);
    qCInfo(lcAI, "Selection translated, %lld chars", qlonglong(text.toUcs4().size()));
}

void translateSelectedText()
{
    translateSelectedText(readPrimarySelection, [](const QString &text) { AIResultWindowManager::shared().show(text); },
                          [](const QString &text, const QString &icon) { ToastPresenter::shared().show(text, icon); });
}
