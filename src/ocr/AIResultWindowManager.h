#pragma once
// The single manager of the floating result panel. present() closes every
// earlier panel, shows a new one on the screen under the mouse and, when the
// model holds an image, starts recognising its text; results and errors are
// shown in the panel, nothing is reported to the caller.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QString>
#include <functional>

class AIResultModel;


class AIResultWindowManager : public QObject
{
    Q_OBJECT
public:
    static AIResultWindowManager &shared();

    // Takes ownership of the model.
    void present(AIResultModel *model);

    // Recognises the text of an image and calls back on the GUI thread with
    // the text, or with an error message. Installed by whoever owns the
    // recognition engine; without it the panel says recognition is unavailable.
    using Recognizer = std::function<void(const QImage &, std::function<void(QString text, QString error)>)>;
    void setRecognizer(Recognizer recognizer) { m_recognizer = std::move(recognizer); }

    // The panel on screen, if any (for tests).
    QWidget *currentPanel() const { return m_panel; }

private:
    AIResultWindowManager() = default;
    QPointer<QWidget> m_panel;
    Recognizer m_recognizer;
};
