#pragma once
// The observable model of one result panel: an image whose text is being
// recognised, or a text brought in from elsewhere (selection translation).
#include <QImage>
#include <QObject>
#include <QString>

class AIResultModel : public QObject
{
    Q_OBJECT
public:
    // A panel for an image whose text is still to be recognised.
    explicit AIResultModel(const QImage &image, QObject *parent = nullptr);
    // A panel for a text that is already known (no image).
    static AIResultModel *forText(const QString &text, QObject *parent = nullptr);

    QImage image() const { return m_image; }
    QString recognizedText() const { return m_recognizedText; }
    bool isRecognizing() const { return m_isRecognizing; }
    QString errorMessage() const { return m_errorMessage; }

    void setRecognizedText(const QString &text);
    void setError(const QString &message);

signals:
    void changed();

private:
    AIResultModel(QObject *parent) : QObject(parent) {}
    QImage m_image;
    QString m_recognizedText;
    bool m_isRecognizing = false;
    QString m_errorMessage;
};
