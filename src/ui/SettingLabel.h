#pragma once
// The left-hand label of a settings row: a title, and under it an optional
// subtitle in the caption style. Both wrap to the width they are given.
#include <QWidget>
#include <optional>

class SettingLabel : public QWidget {
    Q_OBJECT
public:
    // The title uses this widget's font (the caller's context); its colour is
    // the primary foreground unless set.
    explicit SettingLabel(const QString &title, const std::optional<QString> &subtitle = std::nullopt,
                          QWidget *parent = nullptr);

    QString title() const { return m_title; }
    std::optional<QString> subtitle() const { return m_subtitle; }
    void setTitle(const QString &title);
    void setSubtitle(const std::optional<QString> &subtitle);
    void setTitleColor(const std::optional<QColor> &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    static constexpr int kLineGap = 2;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_title;
    std::optional<QString> m_subtitle;
    std::optional<QColor> m_titleColor;
};
