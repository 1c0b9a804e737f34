#pragma once
// A row of round colour swatches for a quick choice of colour. Pressing a
// swatch stores its text, exactly as given, as the chosen colour; a swatch
// shows as selected while the chosen colour equals its text in any letter
// case.
#include <QStringList>
#include <QWidget>

class ColorPresetRow : public QWidget {
    Q_OBJECT
public:
    ColorPresetRow(const QString &colorHex, const QStringList &presets, QWidget *parent = nullptr);

    QString colorHex() const { return m_colorHex; }
    // Sets the chosen colour without emitting colorHexChanged.
    void setColorHex(const QString &colorHex);
    QStringList presets() const { return m_presets; }
    void setPresets(const QStringList &presets);

    bool isSelected(int index) const;
    // Chooses swatch `index` as pressing it does (emits colorHexChanged).
    void choose(int index);
    // The 18-pixel circle of swatch `index`, in widget coordinates.
    QRectF swatchRect(int index) const;
    int swatchAt(const QPointF &pos) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr double kSwatch = 18;
    static constexpr double kSpacing = 8;
    // The selection ring's line runs 3 outside the swatch, 2 wide; the row
    // keeps room for it on every side.
    static constexpr double kRingGap = 3;
    static constexpr double kRingWidth = 2;
    static constexpr double kMargin = kRingGap + kRingWidth / 2;

signals:
    // A swatch was pressed; `colorHex` is its preset text.
    void colorHexChanged(const QString &colorHex);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_colorHex;
    QStringList m_presets;
    int m_pressed = -1;
};
