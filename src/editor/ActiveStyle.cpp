#include "editor/ActiveStyle.h"

#include "editor/SelectionModel.h"

AnnotationStyle activeStyle(const SelectionModel &model)
{
    if (const auto &session = model.editingText())
        return session->style;
    if (const auto i = model.selectedAnnotationIndex())
        return model.annotations()[*i].style;
    return model.style();
}

void setActiveStyle(SelectionModel &model, const AnnotationStyle &style)
{
    if (auto session = model.editingText()) {
        session->style = style;
        model.setEditingText(session);
        model.setStyle(style);
        return;
    }
    if (const auto i = model.selectedAnnotationIndex()) {
        Annotation a = model.annotations()[*i];
        a.style = style;
        model.replaceAnnotation(*i, a);
        return;
    }
    model.setStyle(style);
}

std::optional<AnnotationTool> propertyBarTool(const SelectionModel &model)
{
    if (const auto &session = model.editingText())
        return session->isBadgeLabel() ? AnnotationTool::badge : AnnotationTool::text;
    if (const auto i = model.selectedAnnotationIndex())
        return model.annotations()[*i].tool;
    return model.tool();
}
