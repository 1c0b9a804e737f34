#pragma once
// What the click-ripple and keystroke windows of a recording show. The
// session feeds them; the views redraw on `changed`.
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QTimer>
#include <QUuid>

class ClickRippleModel : public QObject
{
    Q_OBJECT
public:
    struct Ripple {
        QUuid id;
        QPointF center; // logical pixels from the recorded region's top-left
        qint64 bornMs;  // on the model's clock, for the view's animation
    };
    // How long a ripple lives; its drawing fades out a little earlier.
    static constexpr int lifetimeMs = 600;
    static constexpr int animationMs = 550;

    explicit ClickRippleModel(QObject *parent = nullptr);
    const QList<Ripple> &ripples() const { return m_ripples; }
    void add(QPointF center);
    qint64 clockMs() const { return m_clock.elapsed(); }

signals:
    void changed();

private:
    QList<Ripple> m_ripples;
    QElapsedTimer m_clock;
};

class KeystrokeModel : public QObject
{
    Q_OBJECT
public:
    // A line this long (in user-perceived characters) or longer starts anew at the next key.
    static constexpr int lineLength = 19;
    static constexpr int clearAfterMs = 1400;

    explicit KeystrokeModel(QObject *parent = nullptr);
    QString text() const { return m_text; }
    void show(const QString &key);

signals:
    void changed();

private:
    void setText(const QString &text);
    QString m_text;
    QTimer m_clear;
};

// User-perceived characters (grapheme clusters) of `text`.
int graphemeCount(const QString &text);
