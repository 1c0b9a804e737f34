#pragma once
// A row of round colour swatches, one per watermarkColorPresets() entry,
// bound to a hex colour text: the swatch equal to it (ignoring case) wears
// the accent ring, and a click writes its entry exactly as listed.
#include <QAbstractButton>
#include <QList>
#include <QWidget>
#include <functional>

class WatermarkColorSwatch : public QAbstractButton {
    Q_OBJECT
public:
    WatermarkColorSwatch(QString hex, std::function<bool()> isSelected, QWidget *parent = nullptr);
    QString hex() const { return m_hex; }
    bool isSelected() const { return m_isSelected && m_isSelected(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Only the circle takes clicks.
    bool hitButton(const QPoint &pos) const override;

private:
    QString m_hex;
    std::function<bool()> m_isSelected;
};

class WatermarkColorSwatches : public QWidget {
    Q_OBJECT
public:
    WatermarkColorSwatches(std::function<QString()> colorHex, std::function<void(const QString &)> setColorHex,
                           QWidget *parent = nullptr);

    QList<WatermarkColorSwatch *> swatches() const { return m_swatches; }
    // Index of the selected swatch, -1 when the colour is none of them.
    int selectedIndex() const;
    // What a click on swatch `index` does.
    void choose(int index);

    QSize sizeHint() const override;

signals:
    void colorChosen(const QString &hex);

private:
    std::function<QString()> m_colorHex;
    std::function<void(const QString &)> m_setColorHex;
    QList<WatermarkColorSwatch *> m_swatches;
};
