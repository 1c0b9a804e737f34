#pragma once
// The shared single-line text field: a rounded surface with a border that
// shows hover and focus, an optional symbol before the text, and the
// placeholder in the secondary text colour.
#include <QWidget>

class QLineEdit;

class ThemeTextField : public QWidget {
    Q_OBJECT
public:
    // `prefixIcon` is a system symbol name, or empty for none.
    ThemeTextField(const QString &placeholder, const QString &text = {}, const QString &prefixIcon = {},
                   QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QString placeholder() const;
    void setPlaceholder(const QString &placeholder);
    QString prefixIcon() const { return m_prefixIcon; }
    void setPrefixIcon(const QString &icon);

    bool isHovered() const { return m_hovered; }
    bool isFocused() const;
    // The editor inside, for callers that need its finer controls
    // (validators, echo mode, return key).
    QLineEdit *lineEdit() const { return m_edit; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr double kRadius = 8;
    static constexpr int kMinHeight = 36;

signals:
    // Every change of the text, typed or set.
    void textChanged(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyColors();
    void layoutEdit();
    double iconOffset() const;
    int editHeight() const;

    QLineEdit *m_edit;
    QString m_prefixIcon;
    bool m_hovered = false;
};
