#pragma once
// The shared segmented control: a row of mutually exclusive choices inside
// one rounded outline, the selected one drawn in the accent colour.
//
// Values are QVariants compared with ==, so any type Qt can compare works
// (ints, strings, enums through QVariant::fromValue). The selection may
// match no option; then nothing is shown selected.
#include <QList>
#include <QVariant>
#include <QWidget>

class ThemeSegmented : public QWidget {
    Q_OBJECT
public:
    struct Option {
        QVariant value;
        QString label;
    };

    // No two options may have the same value.
    ThemeSegmented(const QList<Option> &options, const QVariant &selection, double fontSize, bool compact,
                   QWidget *parent = nullptr);

    QList<Option> options() const { return m_options; }
    void setOptions(const QList<Option> &options);
    QVariant selection() const { return m_selection; }
    // Sets the selection without emitting selectionChanged.
    void setSelection(const QVariant &value);
    // The index of the selected option, or -1 when none matches.
    int selectedIndex() const;
    int hoveredIndex() const { return m_hovered; }

    // Selects option `index` as a click on it does (emits selectionChanged
    // when the selection changes).
    void choose(int index);

    // The cell of option `index` in widget coordinates.
    QRectF cellRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr double kRadius = 8;

signals:
    // A click chose an option other than the current selection.
    void selectionChanged(const QVariant &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QFont labelFont() const;
    QSizeF cellSize(int index) const;
    int indexAt(const QPointF &pos) const;
    void setHovered(int index);

    QList<Option> m_options;
    QVariant m_selection;
    double m_fontSize;
    bool m_compact;
    int m_hovered = -1;
    int m_pressed = -1;
};
