#include "ocr/AIResultModel.h"

AIResultModel::AIResultModel(const QImage &image, QObject *parent)
    : QObject(parent), m_image(image), m_isRecognizing(true)
{
}

AIResultModel *AIResultModel::forText(const QString &text, QObject *parent)
{
    auto *model = new AIResultModel(parent);
    model->m_recognizedText = text;
    return model;
}

void AIResultModel::setRecognizedText(const QString &text)
{
    m_recognizedText = text;
    m_isRecognizing = false;
    emit changed();
}

void AIResultModel::setError(const QString &message)
{
    m_errorMessage = message;
    m_isRecognizing = false;
    emit changed();
}
