// The result panel's model, manager, view and keys, offscreen, with a fake
// recognition service whose answers the tests hand out.
#include "core/AppSettings.h"
#include "core/SettingsManager.h"
#include "core/UserDefaults.h"
#include "ocr/AIKeyablePanel.h"
#include "ocr/AIResultModel.h"
#include "ocr/AIResultView.h"
#include "ocr/AIResultWindowManager.h"
#include "ocr/SelectableTextView.h"
#include "support/TestSupport.h"
#include "ui/ThemeButton.h"
#include "ui/ThemeSegmented.h"

#include <QAbstractButton>
#include <QTemporaryDir>

#include <QApplication>
#include <QClipboard>
#include <QFuture>
#include <QKeyEvent>
#include <QLabel>
#include <QPromise>
#include <QTest>

#include <QCoro/QCoroFuture>
#include <gtest/gtest.h>

namespace {

// Answers each request when the test says so.
class FakeService : public AIService
{
public:
    QList<std::shared_ptr<QPromise<Expected<QString, RecognitionError>>>> pending;
    QList<CancelFlag> cancels;

    QCoro::Task<Expected<QString, RecognitionError>> recognizeText(QImage, CancelFlag cancel) override
    {
        auto promise = std::make_shared<QPromise<Expected<QString, RecognitionError>>>();
        promise->start();
        pending << promise;
        cancels << cancel;
        QFuture<Expected<QString, RecognitionError>> future = promise->future();
        const Expected<QString, RecognitionError> result = co_await future;
        co_return result;
    }
    void answer(int i, Expected<QString, RecognitionError> result)
    {
        pending[i]->addResult(result);
        pending[i]->finish();
    }
    // Like the real engine, a request still open when its caller goes ends as
    // cancelled: the awaiting coroutines resume and let go of their models.
    void cancelOutstanding()
    {
        for (const auto &promise : std::as_const(pending)) {
            if (promise->future().isFinished())
                continue;
            promise->addResult(unexpected(RecognitionError{QStringLiteral("文字识别已取消")}));
            promise->finish();
        }
    }
};

QImage anImage()
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

struct PanelTest : ::testing::Test {
    FakeService service;
    QStringList translations; // "engine:clipboard:autoCopied"

    void SetUp() override
    {
        AIResultWindowManager::shared().setService(&service);
        AIResultModel::setSettingsManager(nullptr);
        auto record = [this](const QString &engine) {
            return [this, engine](const std::shared_ptr<AIResultModel> &m) {
                translations << engine + QLatin1Char(':') + QGuiApplication::clipboard()->text() + QLatin1Char(':')
                                    + (m->autoCopied() ? QStringLiteral("copied") : QStringLiteral("not copied"));
            };
        };
        AIResultModel::setTranslationEngines({record(QStringLiteral("machine")), record(QStringLiteral("ai")), {}});
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }
    void TearDown() override
    {
        for (AIKeyablePanel *panel : AIResultWindowManager::shared().panels())
            AIResultWindowManager::shared().dismiss(panel);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        service.cancelOutstanding();
        QCoreApplication::processEvents();
        AIResultWindowManager::shared().setService(nullptr);
        AIResultModel::setTranslationEngines({});
    }
    AIKeyablePanel *panel() const
    {
        const auto panels = AIResultWindowManager::shared().panels();
        return panels.isEmpty() ? nullptr : panels.first();
    }
    AIResultView *view() const { return panel() ? panel()->findChild<AIResultView *>() : nullptr; }
    void settle() { QTest::qWait(20); }
};

TEST_F(PanelTest, PresentingTwiceLeavesOnePanelAndAbortsTheFirstOnesWork)
{
    auto &manager = AIResultWindowManager::shared();
    auto first = AIResultModel::fromImage(anImage());
    manager.present(first);
    QPointer<AIKeyablePanel> firstPanel = panel();
    ASSERT_TRUE(firstPanel);
    EXPECT_TRUE(firstPanel->isVisible());
    auto second = AIResultModel::fromImage(anImage());
    manager.present(second);
    EXPECT_EQ(manager.panels().size(), 1);
    EXPECT_NE(panel(), firstPanel.data());
    EXPECT_EQ(manager.debugLatestModel(), second);
    EXPECT_TRUE(first->isAborted());
    EXPECT_TRUE(service.cancels[0]->load()) << "the engine is told to drop the first request";
    EXPECT_FALSE(second->isAborted());

    // The first answer arrives late: it copies nothing and translates nothing.
    service.answer(0, QStringLiteral("old text"));
    settle();
    EXPECT_FALSE(first->isRecognizing());
    EXPECT_FALSE(first->autoCopied());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_TRUE(translations.isEmpty());
}

TEST_F(PanelTest, RecognitionOutcomes)
{
    struct Case {
        const char *name;
        std::optional<QString> text; // none: the engine fails
        QString errorText;           // expected, empty for none
        QString clipboard;
        bool autoCopied;
        QStringList translations;
        QString placeholder;         // the source box when no text view shows
    };
    const QString hello = QStringLiteral("Hello\n世界");
    const Case cases[] = {
        {"text", hello, QString(), hello, true, {QStringLiteral("machine:") + hello + QStringLiteral(":copied")}, QString()},
        {"empty", QString(), QStringLiteral("未识别到文字"), QStringLiteral("before"), false, {}, QStringLiteral("（无文字）")},
        {"failure", std::nullopt, QStringLiteral("文字识别缺少语言数据，请安装 tesseract-ocr-kor"), QStringLiteral("before"),
         false, {}, QStringLiteral("（无文字）")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        translations.clear();
        service.pending.clear();
        service.cancels.clear();
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        auto model = AIResultModel::fromImage(anImage());
        AIResultWindowManager::shared().present(model);
        ASSERT_EQ(service.pending.size(), 1);
        EXPECT_TRUE(model->isRecognizing());
        const auto labels = [this] {
            QStringList out;
            for (QLabel *l : view()->findChildren<QLabel *>())
                if (l->isVisibleTo(view()))
                    out << l->text();
            return out;
        };
        EXPECT_TRUE(labels().contains(QStringLiteral("识别中…")));

        if (c.text)
            service.answer(0, *c.text);
        else
            service.answer(0, unexpected(RecognitionError{c.errorText}));
        settle();
        EXPECT_FALSE(model->isRecognizing());
        EXPECT_EQ(model->errorText().value_or(QString()), c.errorText);
        EXPECT_EQ(model->autoCopied(), c.autoCopied);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.clipboard);
        EXPECT_EQ(translations, c.translations);
        const QStringList shown = labels();
        if (!c.errorText.isEmpty()) {
            EXPECT_TRUE(shown.contains(c.errorText)) << shown.join(QLatin1Char('|')).toStdString();
        }
        EXPECT_EQ(shown.contains(QStringLiteral("已自动复制到剪贴板")), c.autoCopied);
        if (!c.placeholder.isEmpty()) {
            EXPECT_TRUE(shown.contains(c.placeholder));
        } else {
            EXPECT_EQ(view()->sourceTextView()->text(), *c.text);
        }
    }
}

TEST_F(PanelTest, EditsReachTheModelAndOutsideTextStaysPlain)
{
    const QString markup = QStringLiteral("<b>bold</b> &amp; <img src=x>");
    auto model = AIResultModel::fromText(markup);
    AIResultWindowManager::shared().present(model);
    SelectableTextView *source = view()->sourceTextView();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->text(), markup);
    model->setErrorText(markup);
    model->setResultTitle(QStringLiteral("译文"));
    model->setResultText(markup);
    EXPECT_EQ(view()->resultTextView()->text(), markup);
    bool errorShownPlain = false;
    for (QLabel *l : view()->findChildren<QLabel *>())
        errorShownPlain |= l->text() == markup && l->textFormat() == Qt::PlainText;
    EXPECT_TRUE(errorShownPlain);

    // Typing goes into ocrText at every change.
    source->textView()->setFocus();
    source->textView()->moveCursor(QTextCursor::End);
    QTest::keyClicks(source->textView(), QStringLiteral("!"));
    EXPECT_EQ(model->ocrText(), markup + QLatin1Char('!'));

    // The model echoing the same text back leaves the cursor where the user put it.
    source->textView()->moveCursor(QTextCursor::Start);
    source->setText(model->ocrText());
    EXPECT_EQ(source->textView()->textCursor().position(), 0);
}

// Nothing typed is lost: however the panel closes, text edited since the
// clipboard last changed goes to the clipboard; without edits, or when the
// user copied something after editing, the clipboard is left alone.
TEST_F(PanelTest, EditedTextIsCopiedWhenThePanelCloses)
{
    enum class Close { outsideClick, escape, closeButton, nextPanel };
    struct Case {
        const char *name;
        Close close;
        QString typed;        // appended to the text; empty: no edit
        bool copyAfterEdit;   // Ctrl+C of the selection after typing
        QString clipboard;    // expected after the close
    };
    const Case cases[] = {
        {"click outside after an edit", Close::outsideClick, QStringLiteral(" fixed"), false, QStringLiteral("recognised fixed")},
        {"Esc after an edit", Close::escape, QStringLiteral("!"), false, QStringLiteral("recognised!")},
        {"close button after an edit", Close::closeButton, QStringLiteral("?"), false, QStringLiteral("recognised?")},
        {"a new panel after an edit", Close::nextPanel, QStringLiteral("."), false, QStringLiteral("recognised.")},
        {"no edit", Close::outsideClick, QString(), false, QStringLiteral("recognised")},
        {"copied after the edit", Close::outsideClick, QStringLiteral("xyz"), true, QStringLiteral("recognisedxyz")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service.pending.clear();
        auto model = AIResultModel::fromImage(anImage());
        AIResultWindowManager::shared().present(model);
        service.answer(0, QStringLiteral("recognised"));
        settle();
        ASSERT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("recognised"));
        FocusTextView *text = view()->sourceTextView()->textView();
        text->setFocus();
        text->moveCursor(QTextCursor::End);
        if (!c.typed.isEmpty())
            QTest::keyClicks(text, c.typed);
        if (c.copyAfterEdit) {
            // The user copies part of the edited text: that copy must survive the close.
            text->moveCursor(QTextCursor::End);
            text->moveCursor(QTextCursor::Left, QTextCursor::KeepAnchor);
            QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
            ASSERT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("z"));
        }
        QWidget other;
        switch (c.close) {
        case Close::outsideClick:
            other.resize(50, 50);
            other.show();
            QTest::mouseClick(&other, Qt::LeftButton);
            settle();
            break;
        case Close::escape: QTest::keyClick(text, Qt::Key_Escape); break;
        case Close::closeButton:
            for (auto *b : view()->findChildren<QAbstractButton *>())
                if (b->accessibleName() == QStringLiteral("关闭"))
                    b->click();
            break;
        case Close::nextPanel: AIResultWindowManager::shared().present(AIResultModel::fromText(QStringLiteral("x"))); break;
        }
        if (c.close != Close::nextPanel) {
            EXPECT_TRUE(AIResultWindowManager::shared().panels().isEmpty());
        }
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copyAfterEdit ? QStringLiteral("z") : c.clipboard);
        for (AIKeyablePanel *p : AIResultWindowManager::shared().panels())
            AIResultWindowManager::shared().dismiss(p);
    }
}

// While a translation runs, 机翻 and AI 翻译 are drawn at 45 % opacity over
// the card: measured over the button, the faded ink lies 0.45 of the way
// from the card behind it to the enabled button. (Summed, not per pixel:
// glyph edges blend a little differently through an offscreen layer.)
TEST_F(PanelTest, DisabledTranslateButtonsAreFaded)
{
    auto model = AIResultModel::fromText(QStringLiteral("text"));
    AIResultWindowManager::shared().present(model);
    AIResultView *v = view();
    for (const QString &name : {QStringLiteral("机翻"), QStringLiteral("AI 翻译")}) {
        SCOPED_TRACE(name.toStdString());
        QAbstractButton *button = nullptr;
        for (auto *b : v->findChildren<QAbstractButton *>())
            if (b->accessibleName() == name)
                button = b;
        ASSERT_TRUE(button);
        EXPECT_TRUE(button->toolTip().isEmpty());
        const QRect area(button->mapTo(v, QPoint(0, 0)), button->size());
        const auto grab = [&] { return v->grab(area).toImage().convertToFormat(QImage::Format_RGB32); };
        model->setIsProcessing(false);
        const QImage enabled = grab();
        model->setIsProcessing(true);
        ASSERT_FALSE(button->isEnabled());
        const QImage faded = grab();
        button->hide();
        const QImage card = grab();
        button->show();
        model->setIsProcessing(false);

        double full = 0, seen = 0;
        for (int y = 0; y < enabled.height(); ++y) {
            for (int x = 0; x < enabled.width(); ++x) {
                const QColor e = enabled.pixelColor(x, y), f = faded.pixelColor(x, y), b = card.pixelColor(x, y);
                for (auto channel : {&QColor::red, &QColor::green, &QColor::blue}) {
                    full += std::abs((e.*channel)() - (b.*channel)());
                    seen += std::abs((f.*channel)() - (b.*channel)());
                }
            }
        }
        ASSERT_GT(full, 1000) << "the button draws something to compare";
        EXPECT_NEAR(seen / full, AIResultView::disabledButtonOpacity, 0.05);
    }
}

TEST_F(PanelTest, FittingCapsTheHeightKeepsTheTopAndIgnoresOnePixel)
{
    auto model = AIResultModel::fromText(QStringLiteral("text"));
    auto &manager = AIResultWindowManager::shared();
    manager.present(model);
    AIKeyablePanel *p = panel();
    const QRect before = p->geometry();
    EXPECT_EQ(before.width(), AIResultView::cardWidth); // offscreen: no compositor, no margin

    // A long error and a result make the content taller than the cap.
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("第 %1 行错误说明").arg(i);
    model->setErrorText(lines.join(QLatin1Char('\n')));
    model->setResultText(QStringLiteral("result"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return p->height() != before.height(); }, 2000));
    EXPECT_EQ(p->height(), AIResultWindowManager::maxPanelHeight);
    EXPECT_EQ(p->y(), before.y());
    EXPECT_EQ(p->x(), before.x());

    // Shorter content shrinks it downwards from the same top edge.
    model->setErrorText(std::nullopt);
    model->setResultText(QString());
    ASSERT_TRUE(testsupport::waitUntil([&] { return p->height() < AIResultWindowManager::maxPanelHeight; }, 2000));
    const QRect fitted = p->geometry();
    EXPECT_EQ(fitted.top(), before.top());
    EXPECT_EQ(fitted.height(), view()->fittingSize().height());

    // Editing the source text does not resize the panel.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(view()->sourceTextView()->textView(), Qt::Key_Return);
    QTest::keyClicks(view()->sourceTextView()->textView(), QStringLiteral("more lines"));
    QTest::qWait(50);
    EXPECT_EQ(p->geometry(), fitted);

    // One pixel off is left alone; two pixels are fitted.
    p->setGeometry(fitted.adjusted(0, 0, 0, 1));
    manager.fitPanel(p, view());
    EXPECT_EQ(p->height(), fitted.height() + 1);
    p->setGeometry(fitted.adjusted(0, 0, 0, 2));
    manager.fitPanel(p, view());
    EXPECT_EQ(p->height(), fitted.height());
}

TEST_F(PanelTest, KeysOfThePanel)
{
    auto model = AIResultModel::fromText(QStringLiteral("first line\nsecond"));
    AIResultWindowManager::shared().present(model);
    AIKeyablePanel *p = panel();
    FocusTextView *text = view()->sourceTextView()->textView();
    text->setFocus();
    ASSERT_TRUE(testsupport::waitUntil([&] { return p->focusWidget() == text; }, 2000));

    struct KeyCase {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool handled;
    };
    const KeyCase keys[] = {
        {Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier, false},
        {Qt::Key_A, Qt::AltModifier, false},
        {Qt::Key_B, Qt::ControlModifier, false},
        {Qt::Key_A, Qt::ControlModifier, true},
    };
    for (const KeyCase &k : keys) {
        text->moveCursor(QTextCursor::Start);
        QKeyEvent event(QEvent::KeyPress, k.key, k.modifiers, k.key == Qt::Key_A ? QStringLiteral("a") : QStringLiteral("b"));
        EXPECT_EQ(p->performKeyEquivalent(&event), k.handled) << int(k.key) << " " << int(k.modifiers);
        EXPECT_EQ(text->textCursor().selectedText().size() == model->ocrText().size(), k.handled);
    }
    // Ctrl+C copies the selection.
    QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), model->ocrText());

    // Esc inside the text view closes the panel.
    QPointer<AIKeyablePanel> guard(p);
    QTest::keyClick(text, Qt::Key_Escape);
    EXPECT_TRUE(AIResultWindowManager::shared().panels().isEmpty());
    EXPECT_TRUE(model->isAborted());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guard);

    // Esc on the panel itself, and the close button.
    AIResultWindowManager::shared().present(AIResultModel::fromText(QStringLiteral("x")));
    QTest::keyClick(panel(), Qt::Key_Escape);
    EXPECT_TRUE(AIResultWindowManager::shared().panels().isEmpty());
    AIResultWindowManager::shared().present(AIResultModel::fromText(QStringLiteral("x")));
    QAbstractButton *close = nullptr;
    for (auto *b : view()->findChildren<QAbstractButton *>())
        if (b->accessibleName() == QStringLiteral("关闭"))
            close = b;
    ASSERT_TRUE(close);
    close->click();
    EXPECT_TRUE(AIResultWindowManager::shared().panels().isEmpty());
}

TEST_F(PanelTest, ClickInAnotherWindowOfOursClosesAClickInsideDoesNot)
{
    AIResultWindowManager::shared().present(AIResultModel::fromText(QStringLiteral("x")));
    AIKeyablePanel *p = panel();
    EXPECT_TRUE(p->hasMonitors());
    QTest::mouseClick(view()->sourceTextView()->textView()->viewport(), Qt::LeftButton);
    settle();
    EXPECT_EQ(AIResultWindowManager::shared().panels().size(), 1);
    QWidget other;
    other.resize(100, 100);
    other.show();
    QTest::mouseClick(&other, Qt::RightButton);
    settle();
    EXPECT_TRUE(AIResultWindowManager::shared().panels().isEmpty());
}

TEST_F(PanelTest, TranslationButtonsFollowTheEnginesAndTheAutoChoiceIsSaved)
{
    QTemporaryDir dir;
    testsupport::isolateXdgDirs(dir);
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    SettingsManager settings(defaults);
    settings.update([](AppSettings &s) { s.ai.autoTranslate = AutoTranslateMode::off; });
    AIResultModel::setSettingsManager(&settings);

    // "off": recognition copies but does not translate.
    auto model = AIResultModel::fromImage(anImage());
    AIResultWindowManager::shared().present(model);
    EXPECT_EQ(view()->autoTranslate(), AutoTranslateMode::off);
    service.answer(0, QStringLiteral("bonjour"));
    settle();
    EXPECT_TRUE(model->autoCopied());
    EXPECT_TRUE(translations.isEmpty());

    // Choosing "AI" saves the choice and translates at once.
    ThemeSegmented *picker = view()->autoTranslatePicker();
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->cellRect(2).center().toPoint());
    EXPECT_EQ(settings.settings().ai.autoTranslate, AutoTranslateMode::ai);
    EXPECT_EQ(translations, QStringList{QStringLiteral("ai:bonjour:copied")});

    // The buttons call their engines; without engines they are disabled.
    QList<ThemeButton *> buttons = view()->findChildren<ThemeButton *>();
    auto button = [&](const QString &name) {
        for (auto *b : view()->findChildren<QAbstractButton *>())
            if (b->accessibleName() == name)
                return b;
        return static_cast<QAbstractButton *>(nullptr);
    };
    translations.clear();
    button(QStringLiteral("机翻"))->click();
    EXPECT_EQ(translations, QStringList{QStringLiteral("machine:bonjour:copied")});
    model->setIsProcessing(true);
    EXPECT_FALSE(button(QStringLiteral("机翻"))->isEnabled());
    model->setIsProcessing(false);
    AIResultModel::setTranslationEngines({});
    AIResultWindowManager::shared().present(AIResultModel::fromText(QStringLiteral("x")));
    EXPECT_FALSE(button(QStringLiteral("机翻"))->isEnabled());
    EXPECT_FALSE(button(QStringLiteral("AI 翻译"))->isEnabled());
    EXPECT_TRUE(button(QStringLiteral("复制"))->isEnabled());
    AIResultModel::setSettingsManager(nullptr);
}

TEST(AIResultModel, SettersNotifyOnlyOnChange)
{
    auto model = AIResultModel::fromText(QStringLiteral("a"));
    int changes = 0;
    QObject::connect(model.get(), &AIResultModel::changed, [&] { ++changes; });
    model->setOcrText(QStringLiteral("a"));
    model->setErrorText(std::nullopt);
    model->setIsProcessing(false);
    EXPECT_EQ(changes, 0);
    model->setErrorText(QStringLiteral("e"));
    model->setErrorText(QStringLiteral("e"));
    EXPECT_EQ(changes, 1);
    model->setSystemTranslationRequest(std::nullopt); // always notifies
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(model->isRecognizing());
    EXPECT_TRUE(AIResultModel::fromImage(anImage())->isRecognizing());
}

} // namespace
