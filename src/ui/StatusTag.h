#pragma once
// A small pill showing a state or a count; prominent tags are white on the
// accent colour, the others secondary text on the faintest fill.
#include <QWidget>

class StatusTag : public QWidget {
    Q_OBJECT
public:
    StatusTag(const QString &text, bool prominent, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    bool prominent() const { return m_prominent; }
    void setProminent(bool prominent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    bool m_prominent;
};
