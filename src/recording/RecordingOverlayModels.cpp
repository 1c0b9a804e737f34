#include "recording/RecordingOverlayModels.h"

#include <QPointer>
#include <QTextBoundaryFinder>

ClickRippleModel::ClickRippleModel(QObject *parent) : QObject(parent)
{
    m_clock.start();
}

void ClickRippleModel::add(QPointF center)
{
    const QUuid id = QUuid::createUuid();
    m_ripples.append(Ripple{id, center, m_clock.elapsed()});
    emit changed();
    QTimer::singleShot(lifetimeMs, this, [this, id] {
        m_ripples.removeIf([&](const Ripple &r) { return r.id == id; });
        emit changed();
    });
}

KeystrokeModel::KeystrokeModel(QObject *parent) : QObject(parent)
{
    m_clear.setSingleShot(true);
    m_clear.setInterval(clearAfterMs);
    connect(&m_clear, &QTimer::timeout, this, [this] { setText(QString()); });
}

void KeystrokeModel::show(const QString &key)
{
    if (!m_text.isEmpty() && graphemeCount(m_text) < lineLength)
        setText(m_text + QStringLiteral("  ") + key);
    else
        setText(key);
    m_clear.start(); // restarts: the line empties 1.4 s after the last key
}

void KeystrokeModel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit changed();
}

int graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}
