#include "devtools/TranslationSelfTests.h"

#include "core/StderrLine.h"
#include "ocr/AIKeyablePanel.h"
#include "ocr/AIResultModel.h"
#include "ocr/AIResultWindowManager.h"
#include "ocr/YoudaoTranslateClient.h"

#include <QApplication>
#include <QWidget>

#include <QCoro/QCoroTimer>

using namespace std::chrono_literals;

namespace {
const char *flag(bool value) { return value ? "true" : "false"; }
} // namespace

QCoro::Task<void> youdaoSelfTest(std::shared_ptr<YoudaoTranslateClient> client)
{
    struct Case {
        const char *name;
        QString text;
        QString source;
        QString key;
        QString secret;
        bool word;
    };
    // Dummy credentials: the service refuses them, so the signed case is
    // expected to report an error.
    const QList<Case> cases{
        {"OFFICIAL", QStringLiteral("Hello world\n第二行 mixed 内容 +&= 符号"), QStringLiteral("auto"),
         QStringLiteral("zq7-mn41-trw"), QStringLiteral("zq7-mn41-vbxhud"), false},
        {"102-RETRY", QStringLiteral("Send a message"), QStringLiteral("nl"), {}, {}, false},
        {"DEMO", QStringLiteral("Hello world\nThe second line, mixed 中文 content."), QStringLiteral("auto"), {}, {}, false},
        {"WORD", QStringLiteral("serendipity"), QStringLiteral("en"), {}, {}, true},
    };
    for (const Case &c : cases) {
        auto call = client->translate(c.text, c.source, QStringLiteral("zh-CHS"), c.key, c.secret);
        const Expected<YoudaoTranslateClient::DictionaryResult, AIFailure> result = co_await call;
        const QString name = QString::fromLatin1(c.name);
        if (!result)
            writeStderrLine(QStringLiteral("YOUDAO %1 error: %2").arg(name, result.error().userMessage()));
        else if (c.word)
            writeStderrLine(QStringLiteral("YOUDAO WORD ok:\n") + result->displayText());
        else if (name == QLatin1String("OFFICIAL"))
            writeStderrLine(QStringLiteral("YOUDAO OFFICIAL unexpectedly ok: ") + result->debugDescription());
        else
            writeStderrLine(QStringLiteral("YOUDAO %1 ok: %2").arg(name, result->debugDescription()));
    }
    harnessExit(0);
}

QCoro::Task<void> selectionTranslateSelfTest(AIResultWindowManager &manager)
{
    const QString prefix = QStringLiteral("SELTRANS: ");
    auto settle = QCoro::sleepFor(500ms);
    co_await settle;
    manager.show(QStringLiteral("Hello world, this is a selection translation test."));
    auto translating = QCoro::sleepFor(800ms);
    co_await translating;
    const std::shared_ptr<AIResultModel> model = manager.debugLatestModel();
    if (!model) {
        writeStderrLine(QStringLiteral("no model"), prefix);
        harnessExit(1);
    }
    bool panelVisible = false;
    for (QWidget *window : QApplication::topLevelWidgets())
        panelVisible |= window->isVisible() && qobject_cast<AIKeyablePanel *>(window) != nullptr;
    const bool started = model->isProcessing() || model->systemTranslationRequest().has_value()
        || !model->resultText().isEmpty() || model->errorText().has_value();
    writeStderrLine(QStringLiteral("ocrText=%1… recognizing=%2 panel=%3 autoTranslate=%4")
                        .arg(model->ocrText().left(20), QLatin1String(flag(model->isRecognizing())),
                             QLatin1String(flag(panelVisible)), QLatin1String(flag(started))),
                    prefix);
    const bool ok = !model->ocrText().isEmpty() && !model->isRecognizing() && started && panelVisible;
    harnessExit(ok ? 0 : 1);
}

QCoro::Task<void> aiWordSelfTest(QString text)
{
    auto settle = QCoro::sleepFor(300ms);
    co_await settle;
    const std::shared_ptr<AIResultModel> model = AIResultModel::fromText(text);
    model->translateWithAI();
    auto first = QCoro::sleepFor(500ms);
    co_await first;
    for (int look = 0; look < 120 && model->isProcessing(); ++look) {
        auto again = QCoro::sleepFor(500ms);
        co_await again;
    }
    const std::optional<QString> error = model->errorText();
    writeStderrLine(QStringLiteral("AIWORD [%1]:\n%2").arg(model->resultTitle(), error.value_or(model->resultText())));
    harnessExit(!error && !model->resultText().isEmpty() ? 0 : 1);
}
