#pragma once
// The outcome of a connection test, under the button that ran it: a green
// check or a red cross, and the message in at most two lines.
#include <QWidget>

class InlineTestResult : public QWidget {
    Q_OBJECT
public:
    InlineTestResult(bool success, const QString &message, QWidget *parent = nullptr);

    bool success() const { return m_success; }
    QString message() const { return m_message; }
    void setResult(bool success, const QString &message);

    // The message lines drawn at `width` (at most kMaxLines).
    QStringList shownLines(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    static constexpr int kMaxLines = 2;
    static constexpr double kSpacing = 4;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double textWidth(int width) const;
    QString m_message;
    bool m_success;
};
