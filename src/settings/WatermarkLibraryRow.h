#pragma once
// One watermark of the library on the watermark page: its symbol and name
// (accent and a check mark while selected), then the "默认" tag, or, while
// the pointer is over the row, "设为默认" and the trash button. A click
// anywhere else on the row selects it.
#include "decor/WatermarkModel.h"

#include <QWidget>
#include <functional>

class QLabel;
class QToolButton;
class StatusTag;
class ThemeButton;

class WatermarkLibraryRow : public QWidget {
    Q_OBJECT
public:
    WatermarkLibraryRow(const WatermarkModel &watermark, bool isSelected, bool isDefault, QWidget *parent = nullptr);

    std::function<void()> onSelect, onSetDefault, onDelete;

    const WatermarkModel &watermark() const { return m_watermark; }
    bool isSelected() const { return m_selected; }
    bool isDefault() const { return m_default; }
    bool isHovered() const { return m_hovered; }
    void setState(const WatermarkModel &watermark, bool isSelected, bool isDefault);
    void setHovered(bool hovered);

    QLabel *nameLabel() const { return m_name; }
    QLabel *checkmark() const { return m_check; }
    StatusTag *defaultTag() const { return m_tag; }
    ThemeButton *setDefaultButton() const { return m_setDefault; }
    QToolButton *deleteButton() const { return m_delete; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void refresh();

    WatermarkModel m_watermark;
    bool m_selected;
    bool m_default;
    bool m_hovered = false;
    QString m_look; // what the symbols were last drawn for
    QLabel *m_icon, *m_name, *m_check;
    StatusTag *m_tag;
    ThemeButton *m_setDefault;
    QToolButton *m_delete;
};

// The name as listed: trimmed of horizontal white space, "未命名水印" when
// nothing is left.
QString displayName(const WatermarkModel &watermark);
