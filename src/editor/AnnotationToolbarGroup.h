#pragma once
// The bars under a selection: the tool strip and, when a tool is in play,
// the property bar of that tool. The overlay view places the group.
#include "editor/toolbar/AnnotationTool.h"

#include <QWidget>
#include <functional>
#include <optional>

class PrimaryToolStrip;
class PropertyBar;
class ToolbarSession;
class QVBoxLayout;

class AnnotationToolbarGroup : public QWidget {
    Q_OBJECT
public:
    AnnotationToolbarGroup(ToolbarSession *session, std::function<void()> onTemplate, std::function<bool()> isRecordMode,
                           QWidget *parent = nullptr);
    PrimaryToolStrip *toolStrip() const { return m_strip; }
    PropertyBar *propertyBar() const { return m_bar; }

public slots:
    // Swaps the property bar when the tool it should show changes.
    void refresh();

private:
    ToolbarSession *m_session;
    std::function<bool()> m_isRecordMode;
    QVBoxLayout *m_column;
    PrimaryToolStrip *m_strip;
    PropertyBar *m_bar = nullptr;
    std::optional<AnnotationTool> m_barTool;
};
