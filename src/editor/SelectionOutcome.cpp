/*
 * Builds the template and watermark outcomes where both model types are complete, copying the
 * chosen model into a shared const pointer that the outcome holds instead of referring to the
 * caller's object.
 */
#include "editor/SelectionOutcome.h"

#include "decor/TemplateModel.h"
#include "decor/WatermarkModel.h"

SelectionOutcome SelectionOutcome::applyTemplate(QImage image, const TemplateModel &templ)
{
    SelectionOutcome o = withImage(Kind::applyTemplate, std::move(image));
    o.templ = std::make_shared<const TemplateModel>(templ);
    return o;
}

SelectionOutcome SelectionOutcome::applyWatermark(QImage image, const WatermarkModel &watermark)
{
    SelectionOutcome o = withImage(Kind::applyWatermark, std::move(image));
    o.watermark = std::make_shared<const WatermarkModel>(watermark);
    return o;
}
