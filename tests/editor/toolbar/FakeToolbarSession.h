#pragma once
// A session for the bars alone: plain fields, the routing of the real model's
// active style left out (the editor's tests cover that).
#include "editor/toolbar/ToolbarSession.h"

#include <QList>

class FakeToolbarSession : public ToolbarSession {
public:
    std::optional<AnnotationTool> m_tool;
    std::optional<QString> m_expanded;
    bool m_template = false, m_watermark = false, m_canvas = false, m_pinned = false;
    AnnotationStyle m_style;
    std::optional<AnnotationTool> m_barTool;
    QList<Action> invoked;
    int undos = 0;
    int notifications = 0;

    FakeToolbarSession() { connect(this, &ToolbarSession::changed, this, [this] { ++notifications; }); }

    std::optional<AnnotationTool> tool() const override { return m_tool; }
    void setTool(std::optional<AnnotationTool> t) override { m_tool = t; emit changed(); }
    std::optional<QString> expandedSliderLabel() const override { return m_expanded; }
    void setExpandedSliderLabel(const std::optional<QString> &l) override { m_expanded = l; emit changed(); }
    bool isTemplatePickerVisible() const override { return m_template; }
    void setTemplatePickerVisible(bool v) override { m_template = v; emit changed(); }
    bool isWatermarkPickerVisible() const override { return m_watermark; }
    void setWatermarkPickerVisible(bool v) override { m_watermark = v; emit changed(); }
    bool isCanvasMode() const override { return m_canvas; }
    void setCanvasMode(bool v) { m_canvas = v; emit changed(); }
    bool isPinned() const override { return m_pinned; }
    void setPinned(bool v) override { m_pinned = v; emit changed(); }
    void undo() override { ++undos; }
    void invoke(Action a) override { invoked << a; }
    AnnotationStyle activeStyle() const override { return m_style; }
    void setActiveStyle(const AnnotationStyle &s) override
    {
        if (s == m_style)
            return;
        m_style = s;
        emit changed();
    }
    std::optional<AnnotationTool> propertyBarTool() const override { return m_barTool; }

    QList<TemplateModel> m_templates;
    QList<WatermarkModel> m_watermarks;
    std::optional<WatermarkModel> m_defaultWatermark;
    bool m_hasApplyCallbacks = true;
    QList<TemplateModel> appliedTemplates;
    QList<WatermarkModel> appliedWatermarks;
    // Picker visibility at the moment each apply arrived.
    QList<bool> pickerVisibleAtApply;
    QList<TemplateModel> templates() const override { return m_templates; }
    QList<WatermarkModel> watermarks() const override { return m_watermarks; }
    std::optional<WatermarkModel> defaultWatermark() const override { return m_defaultWatermark; }
    void applyTemplate(const TemplateModel &t) override
    {
        if (!m_hasApplyCallbacks)
            return;
        pickerVisibleAtApply << m_template;
        appliedTemplates << t;
    }
    void applyWatermark(const WatermarkModel &w) override
    {
        if (!m_hasApplyCallbacks)
            return;
        pickerVisibleAtApply << m_watermark;
        appliedWatermarks << w;
    }
};
