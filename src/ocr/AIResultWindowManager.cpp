#include "ocr/AIResultWindowManager.h"

#include "core/Log.h"
#include "ocr/AIResultModel.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// A small floating window with the picture and the text recognised in it.
class ResultPanel : public QWidget
{
public:
    explicit ResultPanel(AIResultModel *model)
        : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::Tool), m_model(model)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QStringLiteral("识别结果"));
        model->setParent(this);
        auto *layout = new QVBoxLayout(this);
        if (!model->image().isNull()) {
            auto *preview = new QLabel(this);
            preview->setPixmap(QPixmap::fromImage(model->image()).scaled(
                QSize(360, 160), Qt::KeepAspectRatio, Qt::SmoothTransformation));
            preview->setAlignment(Qt::AlignCenter);
            layout->addWidget(preview);
        }
        m_text = new QPlainTextEdit(this);
        m_text->setReadOnly(true);
        m_text->setMinimumSize(360, 140);
        layout->addWidget(m_text);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        auto *copy = new QPushButton(QStringLiteral("复制"), this);
        connect(copy, &QPushButton::clicked, this,
                [this] { QGuiApplication::clipboard()->setText(m_model->recognizedText()); });
        buttons->addWidget(copy);
        layout->addLayout(buttons);
        connect(model, &AIResultModel::changed, this, &ResultPanel::refresh);
        refresh();
    }

private:
    void refresh()
    {
        if (m_model->isRecognizing())
            m_text->setPlainText(QStringLiteral("正在识别文字…"));
        else if (!m_model->errorMessage().isEmpty())
            m_text->setPlainText(m_model->errorMessage());
        else
            m_text->setPlainText(m_model->recognizedText());
    }

    AIResultModel *m_model;
    QPlainTextEdit *m_text;
};

} // namespace

AIResultWindowManager &AIResultWindowManager::shared()
{
    static AIResultWindowManager *instance = new AIResultWindowManager;
    return *instance;
}

void AIResultWindowManager::present(AIResultModel *model)
{
    if (m_panel)
        m_panel->close();
    auto *panel = new ResultPanel(model);
    m_panel = panel;
    panel->adjustSize();
    if (QScreen *screen = QGuiApplication::screenAt(QCursor::pos()) ? QGuiApplication::screenAt(QCursor::pos())
                                                                     : QGuiApplication::primaryScreen()) {
        QRect frame = panel->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        panel->move(frame.topLeft());
    }
    panel->show();
    panel->raise();

    if (model->isRecognizing()) {
        if (!m_recognizer) {
            model->setError(QStringLiteral("文字识别暂不可用"));
            return;
        }
        QPointer<AIResultModel> guard(model);
        m_recognizer(model->image(), [guard](QString text, QString error) {
            if (!guard)
                return; // the panel was closed meanwhile
            if (!error.isEmpty()) {
                qCWarning(lcAI) << "Text recognition failed:" << error;
                guard->setError(error);
            } else {
                guard->setRecognizedText(text);
            }
        });
    }
}
