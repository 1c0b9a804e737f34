#pragma once
// The bars' view of a running session: the selection model, plus the overlay
// view for the template picker's toggle.
#include "editor/toolbar/ToolbarSession.h"

#include <QPointer>

class SelectionModel;
class SelectionOverlayView;

class SelectionToolbarSession : public ToolbarSession {
    Q_OBJECT
public:
    SelectionToolbarSession(SelectionModel *model, QObject *parent = nullptr);

    std::optional<AnnotationTool> tool() const override;
    void setTool(std::optional<AnnotationTool> tool) override;
    std::optional<QString> expandedSliderLabel() const override;
    void setExpandedSliderLabel(const std::optional<QString> &label) override;
    bool isTemplatePickerVisible() const override;
    void setTemplatePickerVisible(bool visible) override;
    bool isWatermarkPickerVisible() const override;
    void setWatermarkPickerVisible(bool visible) override;
    bool isCanvasMode() const override;
    bool isPinned() const override;
    void setPinned(bool pinned) override;
    void undo() override;
    void invoke(Action action) override;
    AnnotationStyle activeStyle() const override;
    void setActiveStyle(const AnnotationStyle &style) override;
    std::optional<AnnotationTool> propertyBarTool() const override;
    QList<TemplateModel> templates() const override;
    QList<WatermarkModel> watermarks() const override;
    std::optional<WatermarkModel> defaultWatermark() const override;
    void applyTemplate(const TemplateModel &templ) override;
    void applyWatermark(const WatermarkModel &watermark) override;

    SelectionModel *model() const { return m_model; }

private:
    QPointer<SelectionModel> m_model;
};
