#include "devtools/EditorSnapshotScenes.h"

#include "decor/TemplateModel.h"
#include "decor/WatermarkModel.h"
#include "devtools/DemoImage.h"
#include "editor/AnnotationRenderer.h"
#include "editor/SelectionModel.h"
#include "editor/SelectionOverlayView.h"
#include "editor/SelectionToolbarSession.h"
#include "editor/toolbar/PropertyBar.h"
#include "editor/toolbar/RecordingConfigBar.h"
#include "editor/toolbar/TemplateQuickPick.h"
#include "editor/toolbar/WatermarkQuickPick.h"

#include <QLocale>
#include <QtMath>

#include <cmath>

namespace {
const QSize overlaySize(1200, 800);
const QRectF editingSelection(260, 140, 560, 320);

Annotation annotation(const SelectionModel &model, AnnotationTool tool, QPointF start, QPointF end)
{
    Annotation a;
    a.tool = tool;
    a.start = start;
    a.end = end;
    a.style = model.style();
    return a;
}

std::unique_ptr<SelectionModel> selected(QRectF rect)
{
    auto model = std::make_unique<SelectionModel>();
    model->setActiveScreenIndex(0);
    model->setSelectionRect(rect);
    return model;
}

QImage demoBase()
{
    return makeDemoImage(2400, 1600, Appearance::dark);
}

void renderOverlay(SnapshotSink &sink, SelectionModel *model, const QString &name)
{
    sink.render(makeSceneOverlayView(model), overlaySize, name);
}
} // namespace

namespace scenes {
std::unique_ptr<SelectionModel> editing(bool english)
{
    auto model = selected(editingSelection);
    model->setTool(AnnotationTool::rect);
    Annotation rect = annotation(*model, AnnotationTool::rect, {380, 220}, {620, 320});
    Annotation mosaic = annotation(*model, AnnotationTool::mosaic, {320, 360}, {520, 430});
    mosaic.style.mosaicMode = MosaicMode::pixelate;
    Annotation text = annotation(*model, AnnotationTool::text, {640, 200}, {640, 200});
    text.text = english ? QStringLiteral("Change this to 2") : QStringLiteral("这里改成 2");
    Annotation badge = annotation(*model, AnnotationTool::badge, {360, 200}, {360, 200});
    badge.text = QStringLiteral("1");
    badge.label = english ? QStringLiteral("Anchor here") : QStringLiteral("定位到这里");
    model->setAnnotations({rect, mosaic, text, badge});
    model->setSelectedAnnotationID(rect.id);
    return model;
}

std::unique_ptr<SelectionModel> rotation()
{
    auto model = selected(editingSelection);
    Annotation rect = annotation(*model, AnnotationTool::rect, {360, 210}, {560, 310});
    rect.rotation = 0.35;
    Annotation line = annotation(*model, AnnotationTool::line, {620, 400}, {780, 300});
    model->setAnnotations({rect, line});
    model->setSelectedAnnotationID(rect.id);
    return model;
}

std::unique_ptr<SelectionModel> arrows()
{
    struct Row { QPointF start, end; double thickness; ArrowVariant variant; double head; };
    // The thicknesses are the property bar's steps 1, 2, 3, 5: index 2, row 5 index 3.
    const Row rows[] = {
        {{220, 320}, {480, 160}, 3, ArrowVariant::straight, 8},
        {{440, 360}, {700, 200}, 3, ArrowVariant::straight, 12},
        {{660, 400}, {920, 240}, 3, ArrowVariant::straight, 16},
        {{820, 560}, {1000, 450}, 3, ArrowVariant::straight, 24},
        {{240, 600}, {330, 520}, 3, ArrowVariant::straight, 12},
        {{380, 620}, {640, 500}, 5, ArrowVariant::straight, 12},
        {{240, 440}, {500, 560}, 3, ArrowVariant::curved, 12},
    };
    auto model = selected(QRectF(160, 100, 880, 560));
    QList<Annotation> list;
    int index = 0;
    for (const Row &row : rows) {
        Annotation a = annotation(*model, AnnotationTool::arrow, row.start, row.end);
        a.style.colorIndex = index++ % 5;
        a.style.thickness = row.thickness;
        a.style.arrowVariant = row.variant;
        a.style.arrowHeadSize = row.head;
        list << a;
    }
    model->setAnnotations(list);
    return model;
}

std::unique_ptr<SelectionModel> windowPick()
{
    auto model = std::make_unique<SelectionModel>();
    model->setWindowPickMode(true);
    model->setPickableWindows({{0, {QRectF(180, 120, 620, 420), QRectF(700, 300, 400, 360)}}});
    model->setHoveredWindowRect(QRectF(180, 120, 620, 420));
    model->setHoveredWindowScreen(0);
    return model;
}

std::unique_ptr<SelectionModel> pen()
{
    auto model = selected(editingSelection);
    model->setTool(AnnotationTool::pen);
    QList<QPointF> stroke;
    for (int i = 0; i <= 30; ++i) {
        const double t = i / 30.0;
        stroke << QPointF(320 + 380 * t, 260 + 46 * std::sin(2.4 * M_PI * t));
    }
    Annotation penStroke = annotation(*model, AnnotationTool::pen, stroke.first(), stroke.last());
    penStroke.points = stroke;
    QList<QPointF> marker;
    for (int k = 0; k <= 20; ++k)
        marker << QPointF(330 + 17 * k, 380 + (k % 3));
    Annotation highlight = annotation(*model, AnnotationTool::highlighter, marker.first(), marker.last());
    highlight.points = marker;
    highlight.style.colorIndex = 2;
    model->setAnnotations({penStroke, highlight});
    return model;
}

std::unique_ptr<SelectionModel> recordConfig()
{
    auto model = std::make_unique<SelectionModel>();
    model->setRecordMode(true);
    return model;
}

std::unique_ptr<SelectionModel> recordArea()
{
    auto model = std::make_unique<SelectionModel>();
    model->setActiveScreenIndex(0);
    model->setRecordMode(true);
    model->setSelectionRect(QRectF(200, 140, 800, 380));
    return model;
}

std::unique_ptr<SelectionModel> pickers()
{
    auto model = std::make_unique<SelectionModel>();
    model->setTemplates(TemplateModel::classicPresets() + TemplateModel::beautifyPresets());
    return model;
}

std::unique_ptr<SelectionModel> watermarkBottom()
{
    auto model = selected(QRectF(300, 430, 560, 320));
    model->setWatermarks(WatermarkModel::presets());
    model->setWatermarkPickerVisible(true);
    return model;
}
} // namespace scenes

QWidget *makeSceneOverlayView(SelectionModel *model)
{
    // Without a demo image the view is built without a base image.
    auto *view = new SelectionOverlayView(model, 0, SelectionOverlayView::paintableImage(demoBase()), 2.0);
    view->setFixedSize(overlaySize);
    // The view places its toolbars on model changes; it was built before it
    // had its size, so let it place them again.
    emit model->changed();
    return view;
}

std::optional<QImage> composeSnapshotExport(const SelectionModel &model)
{
    const QImage demo = demoBase();
    if (demo.isNull())
        return std::nullopt;
    const QRectF selection = model.selectionRect().value_or(QRectF());
    const double scale = 2.0;
    const QRectF scaled(selection.x() * scale, selection.y() * scale, selection.width() * scale,
                        selection.height() * scale);
    const QRect pixels = scaled.toAlignedRect();
    const QImage crop = demo.copy(pixels);
    if (crop.isNull())
        return std::nullopt;
    if (model.annotations().isEmpty())
        return crop;
    const QImage composed = renderAnnotations(crop, model.annotations(), selection, scale);
    return composed.isNull() ? std::nullopt : std::optional<QImage>(composed);
}

void editorSceneSnapshots(SnapshotSink &sink, const HarnessContext &)
{
    const bool english = snapshotsInEnglish(QLocale::system().uiLanguages());
    const std::unique_ptr<SelectionModel> editing = scenes::editing(english);
    renderOverlay(sink, editing.get(), QStringLiteral("selection-overlay"));

    const std::unique_ptr<SelectionModel> rotation = scenes::rotation();
    renderOverlay(sink, rotation.get(), QStringLiteral("selection-overlay-rotated"));
    rotation->setSelectedAnnotationID(rotation->annotations().at(1).id);
    renderOverlay(sink, rotation.get(), QStringLiteral("selection-overlay-line-endpoints"));

    const std::unique_ptr<SelectionModel> arrows = scenes::arrows();
    renderOverlay(sink, arrows.get(), QStringLiteral("selection-overlay-arrows"));

    // The corner-radius chip of the rectangle's bar shows its slider popover.
    editing->setExpandedSliderLabel(PropertyBar::chipKey(QStringLiteral("cornerRadius")));
    renderOverlay(sink, editing.get(), QStringLiteral("selection-overlay-sliderpopover"));
    editing->setExpandedSliderLabel(std::nullopt);

    const std::unique_ptr<SelectionModel> windowPick = scenes::windowPick();
    renderOverlay(sink, windowPick.get(), QStringLiteral("selection-overlay-windowpick"));

    SelectionToolbarSession session(editing.get());
    for (AnnotationTool tool : allAnnotationTools()) {
        editing->setTool(tool);
        sink.render(new PropertyBar(tool, &session), std::nullopt, QStringLiteral("propertybar-") + rawValue(tool));
    }

    const std::unique_ptr<SelectionModel> pen = scenes::pen();
    renderOverlay(sink, pen.get(), QStringLiteral("selection-overlay-pen"));
    if (const std::optional<QImage> exported = composeSnapshotExport(*pen))
        sink.write(*exported, QStringLiteral("pen-export"));
}

void recordAreaSnapshot(SnapshotSink &sink, const HarnessContext &)
{
    const std::unique_ptr<SelectionModel> model = scenes::recordArea();
    renderOverlay(sink, model.get(), QStringLiteral("selection-overlay-record"));
}

void recordingConfigBarSnapshot(SnapshotSink &sink, const HarnessContext &)
{
    // The bar shows the app's recording settings; its start button does nothing here.
    sink.render(new RecordingConfigBar({}), std::nullopt, QStringLiteral("recording-configbar"));
}

void templateQuickPickSnapshot(SnapshotSink &sink, const HarnessContext &)
{
    const std::unique_ptr<SelectionModel> model = scenes::pickers();
    SelectionToolbarSession session(model.get());
    sink.render(new TemplateQuickPick(&session), std::nullopt, QStringLiteral("template-quickpick"));
}

void watermarkQuickPickSnapshot(SnapshotSink &sink, const HarnessContext &)
{
    const std::unique_ptr<SelectionModel> model = scenes::pickers();
    model->setWatermarks(WatermarkModel::presets());
    SelectionToolbarSession session(model.get());
    sink.render(new WatermarkQuickPick(&session), std::nullopt, QStringLiteral("watermark-quickpick"));
}

void watermarkBottomSnapshot(SnapshotSink &sink, const HarnessContext &)
{
    const std::unique_ptr<SelectionModel> model = scenes::watermarkBottom();
    renderOverlay(sink, model.get(), QStringLiteral("selection-overlay-watermark-bottom"));
}
