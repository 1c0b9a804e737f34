#pragma once
// A settings row that opens something (a web page, a folder): a label on
// the left, an "arrow.up.forward" mark on the right, and the whole row
// clickable, the space between them too.
#include <QAbstractButton>
#include <optional>

class SettingLabel;

class LinkRow : public QAbstractButton {
    Q_OBJECT
public:
    LinkRow(const QString &title, const std::optional<QString> &subtitle = std::nullopt, QWidget *parent = nullptr);

    SettingLabel *label() const { return m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    double markWidth() const;
    SettingLabel *m_label;
};
