#include "editor/SelectionToolbarSession.h"

#include "editor/ActiveStyle.h"
#include "editor/SelectionModel.h"

SelectionToolbarSession::SelectionToolbarSession(SelectionModel *model, QObject *parent)
    : ToolbarSession(parent), m_model(model)
{
    connect(model, &SelectionModel::changed, this, &ToolbarSession::changed);
}

std::optional<AnnotationTool> SelectionToolbarSession::tool() const { return m_model ? m_model->tool() : std::nullopt; }

void SelectionToolbarSession::setTool(std::optional<AnnotationTool> tool)
{
    if (m_model)
        m_model->setTool(tool);
}

std::optional<QString> SelectionToolbarSession::expandedSliderLabel() const
{
    return m_model ? m_model->expandedSliderLabel() : std::nullopt;
}

void SelectionToolbarSession::setExpandedSliderLabel(const std::optional<QString> &label)
{
    if (m_model)
        m_model->setExpandedSliderLabel(label);
}

bool SelectionToolbarSession::isTemplatePickerVisible() const { return m_model && m_model->isTemplatePickerVisible(); }

void SelectionToolbarSession::setTemplatePickerVisible(bool visible)
{
    if (m_model)
        m_model->setTemplatePickerVisible(visible);
}

bool SelectionToolbarSession::isWatermarkPickerVisible() const { return m_model && m_model->isWatermarkPickerVisible(); }

void SelectionToolbarSession::setWatermarkPickerVisible(bool visible)
{
    if (m_model)
        m_model->setWatermarkPickerVisible(visible);
}

bool SelectionToolbarSession::isCanvasMode() const { return m_model && m_model->isCanvasMode(); }

bool SelectionToolbarSession::isPinned() const { return m_model && m_model->isPinned(); }

void SelectionToolbarSession::setPinned(bool pinned)
{
    if (m_model)
        m_model->setPinned(pinned);
}

void SelectionToolbarSession::undo()
{
    if (m_model)
        m_model->undo();
}

void SelectionToolbarSession::invoke(Action action)
{
    if (!m_model)
        return;
    // Read at click time: the controller may install or clear callbacks while the bar is shown.
    switch (action) {
    case Action::aiProcess: SelectionModel::call(m_model->onAIProcess); break;
    case Action::scrollCapture: SelectionModel::call(m_model->onScrollCapture); break;
    case Action::pin: SelectionModel::call(m_model->onPin); break;
    case Action::saveAs: SelectionModel::call(m_model->onSaveAs); break;
    case Action::finish: SelectionModel::call(m_model->onFinish); break;
    case Action::copy: SelectionModel::call(m_model->onCopy); break;
    case Action::rotate: SelectionModel::call(m_model->onRotate); break;
    }
}

AnnotationStyle SelectionToolbarSession::activeStyle() const
{
    return m_model ? ::activeStyle(*m_model) : AnnotationStyle();
}

void SelectionToolbarSession::setActiveStyle(const AnnotationStyle &style)
{
    if (m_model)
        ::setActiveStyle(*m_model, style);
}

std::optional<AnnotationTool> SelectionToolbarSession::propertyBarTool() const
{
    return m_model ? ::propertyBarTool(*m_model) : std::nullopt;
}

QList<TemplateModel> SelectionToolbarSession::templates() const
{
    return m_model ? m_model->templates() : QList<TemplateModel>();
}

QList<WatermarkModel> SelectionToolbarSession::watermarks() const
{
    return m_model ? m_model->watermarks() : QList<WatermarkModel>();
}

std::optional<WatermarkModel> SelectionToolbarSession::defaultWatermark() const
{
    return m_model ? m_model->defaultWatermark() : std::nullopt;
}

void SelectionToolbarSession::applyTemplate(const TemplateModel &templ)
{
    // Copied first: the callback may end the session and drop the model.
    if (m_model && m_model->onApplyTemplate) {
        const auto callback = m_model->onApplyTemplate;
        callback(templ);
    }
}

void SelectionToolbarSession::applyWatermark(const WatermarkModel &watermark)
{
    if (m_model && m_model->onApplyWatermark) {
        const auto callback = m_model->onApplyWatermark;
        callback(watermark);
    }
}
