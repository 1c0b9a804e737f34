#pragma once
// The row of icon buttons beside a selection: the nine tools, then text
// recognition, the template and watermark pickers, scrolling capture, undo,
// rotate (canvas mode only), pin, save, copy and done.
#include "editor/toolbar/AnnotationTool.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <optional>

class ToolbarSession;

class ToolStripButton : public QAbstractButton {
    Q_OBJECT
public:
    ToolStripButton(QString icon, QString help, QWidget *parent = nullptr);
    QString iconName() const { return m_icon; }
    QString help() const { return m_help; }
    void setActive(bool active);
    bool isActive() const { return m_active; }
    // A toggle (a tool, a picker) is announced as checkable, on while active.
    void setToggle(bool toggle) { m_toggle = toggle; }
    bool isToggle() const { return m_toggle; }
    bool isHovered() const { return m_hovered; }
    // Fill behind the icon: pressed 0.2, active 0.16, hovered 0.12 of the accent, else clear.
    QColor backgroundColor() const;
    QSize sizeHint() const override { return QSize(32, 32); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_icon;
    QString m_help;
    bool m_active = false;
    bool m_hovered = false;
    bool m_toggle = false;
};

class PrimaryToolStrip : public QWidget {
    Q_OBJECT
public:
    PrimaryToolStrip(ToolbarSession *session, std::function<void()> onTemplate, QWidget *parent = nullptr);

    // The action of a tool button: toggles the tool and closes any slider popover.
    void selectTool(AnnotationTool tool);
    // The watermark button: toggles its picker and closes the template picker.
    void toggleWatermarkPicker();
    // The save button: save as with Alt held, else finish.
    void saveOrSaveAs(Qt::KeyboardModifiers modifiers);

    ToolStripButton *toolButton(AnnotationTool tool) const;
    // Buttons and separators left to right (separators are plain widgets).
    QList<QWidget *> elements() const;
    ToolStripButton *buttonWithIcon(const QString &icon) const;

public slots:
    // Active states and the rotate button follow the session.
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    ToolbarSession *m_session;
    std::function<void()> m_onTemplate;
    QList<ToolStripButton *> m_toolButtons;
    ToolStripButton *m_template = nullptr;
    ToolStripButton *m_watermark = nullptr;
    ToolStripButton *m_rotate = nullptr;
    QWidget *m_row = nullptr;
};
