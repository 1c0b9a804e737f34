#pragma once
// A small heading in spaced capitals, in the secondary text colour.
#include <QWidget>

class MicroSectionTitle : public QWidget {
    Q_OBJECT
public:
    explicit MicroSectionTitle(const QString &text, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    // What is drawn: the text in upper case (scripts without case unchanged).
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static QFont titleFont();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};
