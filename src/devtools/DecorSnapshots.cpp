#include "devtools/DecorSnapshots.h"

#include "decor/TemplateRenderer.h"
#include "decor/WatermarkRenderer.h"
#include "decor/TemplateModel.h"
#include "decor/WatermarkModel.h"
#include "devtools/DemoImage.h"

// A render that gives no image, or a demo image that cannot be made, skips
// its file without a message: the list of files is the report.

void beautifyRenderSnapshot(SnapshotSink &sink, const HarnessContext &)
{
    const QList<TemplateModel> &presets = TemplateModel::beautifyPresets();
    const QImage demo = makeDemoImage(800, 500, Appearance::dark);
    if (presets.isEmpty() || demo.isNull())
        return;
    if (const std::optional<QImage> framed = renderTemplateImage(demo, presets.first(), 2.0))
        sink.write(*framed, QStringLiteral("beautify-render"));
}

void templateRenderSnapshots(SnapshotSink &sink, const HarnessContext &)
{
    const QImage demo = makeDemoImage(1600, 1000, Appearance::dark);
    if (demo.isNull())
        return;
    for (const TemplateModel &preset : TemplateModel::classicPresets()) {
        if (const std::optional<QImage> framed = renderTemplateImage(demo, preset, 2.0))
            sink.write(*framed, QStringLiteral("template-render-") + preset.name);
    }
}

void watermarkRenderSnapshots(SnapshotSink &sink, const HarnessContext &)
{
    const QImage demo = makeDemoImage(1600, 1000, Appearance::dark);
    if (demo.isNull())
        return;
    const QList<WatermarkModel> &presets = WatermarkModel::presets();
    for (const WatermarkModel &preset : presets) {
        if (const std::optional<QImage> marked = renderWatermarkImage(demo, preset, 2.0))
            sink.write(*marked, QStringLiteral("watermark-render-") + preset.name);
    }
    if (presets.isEmpty())
        return;
    WatermarkModel corner = presets.first();
    corner.position = WatermarkPosition::bottomRight;
    if (const std::optional<QImage> marked = renderWatermarkImage(demo, corner, 2.0))
        sink.write(*marked, QStringLiteral("watermark-render-角标"));
}
