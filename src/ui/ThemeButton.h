#pragma once
// The shared push button: a rounded outline in one of four kinds, an
// optional symbol before the title, a tinted fill while hovered or pressed,
// and the accent focus ring while it holds the keyboard focus.
#include <QAbstractButton>

class FocusRing;

class ThemeButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { primary, secondary, ghost, destructive };

    // `icon` is a system symbol name, or empty for none. Clicking (press and
    // release inside) emits clicked().
    ThemeButton(const QString &title, const QString &icon, Kind kind, double fontSize, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    QString iconName() const { return m_icon; }
    void setIconName(const QString &icon);
    double fontSize() const { return m_fontSize; }
    bool isHovered() const { return m_hovered; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr double kRadius = 8;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    QFont labelFont() const;

    QString m_icon;
    Kind m_kind;
    double m_fontSize;
    bool m_hovered = false;
    FocusRing *m_ring = nullptr;
};
