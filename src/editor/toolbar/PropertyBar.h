#pragma once
// The floating bar that edits the drawing style of the tool in use: one fixed
// row of controls per tool, after the tool's name and before a pin button.
// Every control edits one field of the session's active style.
#include "editor/toolbar/AnnotationTool.h"

#include <QWidget>

class ToolbarSession;

// The five annotation colours; the one of the active style carries a ring.
class ColorSwatchRow : public QWidget {
    Q_OBJECT
public:
    explicit ColorSwatchRow(ToolbarSession *session, QWidget *parent = nullptr);
    void choose(int index);
    QRect swatchRect(int index) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ToolbarSession *m_session;
};

// Shows and toggles the session's pin flag ("常驻属性条").
class PinToggle : public QWidget {
    Q_OBJECT
public:
    explicit PinToggle(ToolbarSession *session, QWidget *parent = nullptr);
    void toggle();
    QString symbol() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ToolbarSession *m_session;
};

class PropertyBar : public QWidget {
    Q_OBJECT
public:
    PropertyBar(AnnotationTool tool, ToolbarSession *session, QWidget *parent = nullptr);
    AnnotationTool tool() const { return m_tool; }
    // The controls between the name and the separator before the pin, left to right
    // (chips, segmented choices, toggles, the swatch row; separators excluded).
    QList<QWidget *> controls() const { return m_controls; }

    // Chip identities of the bar (the popover keys).
    static QString chipKey(const QString &field);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    AnnotationTool m_tool;
    ToolbarSession *m_session;
    QList<QWidget *> m_controls;
};
