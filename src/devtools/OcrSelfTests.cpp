#include "devtools/OcrSelfTests.h"

#include "core/StderrLine.h"
#include "editor/SelectionOverlayController.h"
#include "ocr/AIKeyablePanel.h"
#include "ocr/AIResultModel.h"
#include "ocr/AIResultWindowManager.h"
#include "ocr/SelectableTextView.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <QCoro/QCoroTimer>

#include <chrono>

using namespace std::chrono_literals;

namespace {

AIKeyablePanel *visiblePanel()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *panel = qobject_cast<AIKeyablePanel *>(w); panel && panel->isVisible())
            return panel;
    return nullptr;
}

// "(x, y, w, h)" with at least one fractional digit per number.
QString rectText(const QRectF &r)
{
    auto n = [](double v) {
        QString s = QString::number(v, 'g', 15);
        if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')))
            s += QStringLiteral(".0");
        return s;
    };
    return QStringLiteral("(%1, %2, %3, %4)").arg(n(r.x()), n(r.y()), n(r.width()), n(r.height()));
}

// The self-tests look 3 s after starting recognition; a slow machine (or an
// instrumented build) may still be loading the engine then. Past the 3 s,
// wait on while the latest model is still recognising, within a bound, so a
// slow engine is not reported as a wrong result.
QCoro::Task<void> awaitRecognition(AIResultWindowManager &manager)
{
    auto least = QCoro::sleepFor(3s);
    co_await least;
    for (int i = 0; i < 300; ++i) {
        const std::shared_ptr<AIResultModel> model = manager.debugLatestModel();
        if (!model || !model->isRecognizing())
            co_return;
        auto poll = QCoro::sleepFor(100ms);
        co_await poll;
    }
}

} // namespace

QCoro::Task<void> ocrFocusSelfTest(AIResultWindowManager &manager)
{
    auto firstWait = QCoro::sleepFor(300ms);
    co_await firstWait;

    QImage image(800, 240, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        harnessExit(1);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        QFont font = QApplication::font();
        font.setPixelSize(32);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRect(40, 80, 740, 150), Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("QUORVEL FOCUS TEST LINE\nSecond line 12345"));
    }
    manager.present(AIResultModel::fromImage(image));

    auto recognition = awaitRecognition(manager);
    co_await recognition;

    AIKeyablePanel *panel = visiblePanel();
    QWidget *focus = panel ? panel->focusWidget() : nullptr;
    auto *textView = qobject_cast<FocusTextView *>(focus);
    const bool focusRight = textView && QApplication::focusWidget() == textView;
    const std::shared_ptr<AIResultModel> model = manager.debugLatestModel();
    const QString text = model ? model->ocrText() : QString();
    writeStderrLine(QStringLiteral("text=%1 focus=%2")
                        .arg(text.left(24),
                             focusRight ? QStringLiteral("FocusTextView")
                                        : (focus ? QString::fromLatin1(focus->metaObject()->className())
                                                 : QStringLiteral("nil"))),
                    QStringLiteral("OCRFOCUS: "));
    if (!panel)
        harnessExit(1);

    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
    const bool handled = panel->performKeyEquivalent(&selectAll);
    const qsizetype selected = textView ? textView->textCursor().selectedText().size() : -1;
    const qsizetype length = model ? text.size() : -2;
    writeStderrLine(QStringLiteral("cmdA handled=%1 selected=%2/%3")
                        .arg(handled ? QStringLiteral("true") : QStringLiteral("false"))
                        .arg(selected)
                        .arg(length),
                    QStringLiteral("OCRFOCUS: "));
    harnessExit(focusRight && handled && selected == length ? 0 : 1);
}

QCoro::Task<void> aiProcessSelfTest(AIResultWindowManager &manager, std::function<void()> startCapture,
                                    SelectionOverlayController &overlay)
{
    auto settle = QCoro::sleepFor(500ms);
    co_await settle;
    startCapture();
    auto overlayOpens = QCoro::sleepFor(4s);
    co_await overlayOpens;
    overlay.debugAIProcess(0, QRectF(200, 200, 500, 300));
    auto recognition = awaitRecognition(manager);
    co_await recognition;

    const std::shared_ptr<AIResultModel> model = manager.debugLatestModel();
    writeStderrLine(QStringLiteral("AI TEST: panel presented=%1 ocr=%2")
                        .arg(model ? QStringLiteral("true") : QStringLiteral("false"),
                             model ? model->ocrText().left(60) : QString()));
    if (model)
        model->translateWithSystem();
    auto translation = QCoro::sleepFor(25s);
    co_await translation;
    writeStderrLine(QStringLiteral("AI TEST: translation result=%1 error=%2")
                        .arg(model ? model->resultText().left(120) : QString(),
                             model && model->errorText() ? *model->errorText() : QStringLiteral("nil")));
    harnessExit(0);
}

QCoro::Task<void> ocrSelfTest(AIResultWindowManager &manager, std::function<void()> startCapture,
                              SelectionOverlayController &overlay)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        harnessExit(1);
    const int targetIndex = int(screens.size()) - 1;
    QScreen *target = screens.last();

    static const QStringList lines{QStringLiteral("QUORVEL OCR TEST LINE ONE"), QStringLiteral("第二行 中文识别测试 12345"),
                                   QStringLiteral("Third line MixedContent 混排")};
    // Known text in a borderless floating window of its own, black on white.
    auto *window = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    window->setPalette(pal);
    window->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    for (int i = 0; i < lines.size(); ++i) {
        auto *label = new QLabel(window);
        label->setTextFormat(Qt::PlainText);
        label->setText(lines[i]);
        QFont font = QApplication::font();
        font.setPixelSize(22);
        font.setBold(i == 0);
        label->setFont(font);
        layout->addWidget(label);
    }
    layout->addStretch(1);
    window->setGeometry(QRect(target->geometry().topLeft() + QPoint(300, 300), QSize(560, 220)));
    window->show();

    auto settle = QCoro::sleepFor(800ms);
    co_await settle;
    startCapture();
    auto overlayOpens = QCoro::sleepFor(4s);
    co_await overlayOpens;
    overlay.debugAIProcess(targetIndex, QRectF(300, 300, 560, 220));
    auto recognition = awaitRecognition(manager);
    co_await recognition;

    const std::shared_ptr<AIResultModel> model = manager.debugLatestModel();
    const QString recognised = model ? model->ocrText() : QStringLiteral("<nil>");
    bool panelVisible = false;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !qobject_cast<AIKeyablePanel *>(w))
            continue;
        writeStderrLine(QStringLiteral("OCR TEST panel frame=") + rectText(QRectF(w->frameGeometry())));
        panelVisible |= w->width() > 100 && w->height() > 100;
    }
    writeStderrLine(QStringLiteral("OCR TEST result (screen %1):\n%2").arg(targetIndex).arg(recognised));
    const bool textOK = recognised.contains(QStringLiteral("QUORVEL OCR TEST LINE ONE"))
                        && recognised.contains(QStringLiteral("中文识别测试")) && recognised.contains(QStringLiteral("混排"));
    auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    writeStderrLine(QStringLiteral("OCR TEST textOK=%1 panelVisible=%2").arg(flag(textOK), flag(panelVisible)));
    if (model) {
        model->translateWithSystem();
        auto translation = QCoro::sleepFor(15s);
        co_await translation;
        writeStderrLine(QStringLiteral("TRANSLATE result=[%1] %2 error=%3")
                            .arg(model->resultTitle(), model->resultText().left(120),
                                 model->errorText() ? *model->errorText() : QStringLiteral("nil")));
    }
    writeStderrLine(QStringLiteral("OCR TEST: ") + (textOK && panelVisible ? QStringLiteral("PASS") : QStringLiteral("FAIL")));
    harnessExit(0);
}
