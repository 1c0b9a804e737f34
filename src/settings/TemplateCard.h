#pragma once
// One template in the gallery of the template page: a thumbnail of its
// background with a stand-in for the capture, its name and a menu (设为默认,
// 复制, 删除). The default card wears "默认"; the others offer "设为默认"
// while the pointer is over them. A click on the card selects it. The card
// only reports what the user asked for.
#include "decor/TemplateModel.h"
#include "ui/Appearance.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QMenu;
class QToolButton;
class StatusTag;
class ThemeButton;

class TemplateCard : public QWidget {
    Q_OBJECT
public:
    TemplateCard(const TemplateModel &templ, bool isSelected, bool isDefault, QWidget *parent = nullptr);

    std::function<void()> action, onSetDefault, onDuplicate, onDelete;

    const TemplateModel &templ() const { return m_template; }
    bool isSelected() const { return m_selected; }
    bool isDefault() const { return m_default; }
    bool isHovered() const { return m_hovered; }
    void setState(const TemplateModel &templ, bool isSelected, bool isDefault);
    void setHovered(bool hovered);

    QLabel *nameLabel() const { return m_name; }
    StatusTag *defaultTag() const { return m_tag; }
    ThemeButton *setDefaultButton() const { return m_setDefault; }
    QToolButton *menuButton() const { return m_menuButton; }
    QMenu *menu() const { return m_menu; }
    // The thumbnail's rectangle in card coordinates.
    QRectF thumbnailRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kThumbnailHeight = 96;
    static constexpr int kInset = 6;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void placeBadge();
    void elideName();

    TemplateModel m_template;
    bool m_selected;
    bool m_default;
    bool m_hovered = false;
    Appearance m_iconAppearance = Appearance::light;
    std::optional<QString> m_shownName; // the name the label was last elided from
    QLabel *m_name;
    StatusTag *m_tag;
    ThemeButton *m_setDefault;
    QToolButton *m_menuButton;
    QMenu *m_menu;
};
