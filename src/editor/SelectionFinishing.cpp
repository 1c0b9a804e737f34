// Turning the selection into an outcome, and the hand-offs to recording and
// scrolling capture.
#include "core/Log.h"
#include "decor/TemplateModel.h"
#include "decor/WatermarkModel.h"
#include "editor/KeyableOverlayWindow.h"
#include "editor/OverlayAnnotationDelegate.h"
#include "editor/OverlayGeometry.h"
#include "editor/SelectionModel.h"
#include "editor/SelectionOverlayController.h"

#include <QPointer>

namespace {

// A plain coroutine (not a lambda) so that its frame owns copies of everything
// it uses, however long the stream takes to open.
QCoro::Task<RegionStreamResult> openRegionStream(RegionStreamFactory factory, QRectF region,
                                                 std::optional<quint32> displayId, QObject *context,
                                                 RegionFrameCallback onFrame)
{
    auto opening = factory(region, displayId, context, std::move(onFrame));
    RegionStreamResult result = co_await opening;
    co_return result;
}

} // namespace

void SelectionOverlayController::finish(FinishKind kind) { finishWith(kind, nullptr, nullptr); }

void SelectionOverlayController::applyTemplate(const TemplateModel &templ)
{
    finishWith(FinishKind::applyTemplate, std::make_shared<const TemplateModel>(templ), nullptr);
}

void SelectionOverlayController::applyWatermark(const WatermarkModel &watermark)
{
    finishWith(FinishKind::applyWatermark, nullptr, std::make_shared<const WatermarkModel>(watermark));
}

void SelectionOverlayController::finishWith(FinishKind kind, std::shared_ptr<const TemplateModel> templ,
                                            std::shared_ptr<const WatermarkModel> watermark)
{
    SelectionModel *model = m_model;
    // Text still being typed belongs in the output: every way of finishing
    // (buttons, Return, double click, letter keys) commits it first. An
    // existing text opened for editing is out of the list until then, so
    // skipping this would drop it from the image.
    if (model && model->editingText())
        model->commitTextEditing();
    const auto index = model ? model->activeScreenIndex() : std::nullopt;
    const auto selection = model ? model->selectionRect() : std::nullopt;
    if (!model || !index || *index < 0 || *index >= m_contexts.size() || *index >= m_windows.size() || !selection) {
        complete(SelectionOutcome::cancelled());
        return;
    }
    const QImage &frozen = m_contexts[*index].image;
    const KeyableOverlayWindow *window = m_windows[*index];
    // The scale comes from the picture itself, not from the display's
    // reported ratio, so a frozen image of any size crops right.
    const double scale = window->width() > 0 ? double(frozen.width()) / window->width() : 0;
    const auto pixels = OverlayGeometry::cropRect(*selection, scale, frozen.size());
    if (!pixels) {
        qCCritical(lcCapture) << "Selection render failed";
        complete(SelectionOutcome::cancelled());
        return;
    }
    QImage image = frozen.copy(*pixels);
    const QList<Annotation> annotations = model->annotations();
    if (!annotations.isEmpty()) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // The crop's own rectangle in points: its origin is where the
        // selection was cut to whole pixels and to the image, so annotations
        // land where they were drawn relative to the pixels kept.
        const QRectF cropInPoints(pixels->x() / scale, pixels->y() / scale, pixels->width() / scale,
                                  pixels->height() / scale);
        if (image.isNull() || !renderSelectionAnnotations(image, annotations, cropInPoints, scale)) {
            // Dropping the user's annotations silently would lose work: keep
            // the session open and say so.
            qCCritical(lcCapture) << "Selection render failed";
            toast(QStringLiteral("标注合成失败，请重试或撤销部分标注"), QStringLiteral("xmark.circle"));
            return;
        }
    }
    SelectionOutcome outcome;
    switch (kind) {
    case FinishKind::applyTemplate:
        outcome = SelectionOutcome::finish(image);
        outcome.kind = SelectionOutcome::Kind::applyTemplate;
        outcome.templ = std::move(templ);
        break;
    case FinishKind::applyWatermark:
        outcome = SelectionOutcome::finish(image);
        outcome.kind = SelectionOutcome::Kind::applyWatermark;
        outcome.watermark = std::move(watermark);
        break;
    case FinishKind::copy: outcome = SelectionOutcome::copy(image); break;
    case FinishKind::complete: outcome = SelectionOutcome::finish(image); break;
    case FinishKind::saveAs:
        outcome = SelectionOutcome::saveAs(image);
        if (askSaveAsPath) {
            QPointer<SelectionOverlayController> self(this);
            outcome.savePath = askSaveAsPathOverHiddenOverlay();
            // Cancelled: the session goes on as it was. Ended from elsewhere
            // while the dialog was open: nothing is left to finish.
            if (!self || outcome.savePath.isEmpty() || m_windows.isEmpty())
                return;
        }
        break;
    case FinishKind::pin:
        outcome = SelectionOutcome::pin(image, OverlayGeometry::pinFrame(QRectF(window->geometry()), *selection));
        break;
    case FinishKind::ai: outcome = SelectionOutcome::aiProcess(image); break;
    }
    complete(std::move(outcome));
}

void SelectionOverlayController::startRecordingSelection()
{
    const auto index = m_model ? m_model->activeScreenIndex() : std::nullopt;
    const auto selection = m_model ? m_model->selectionRect() : std::nullopt;
    if (m_model && index && *index >= 0 && *index < m_contexts.size() && selection)
        complete(SelectionOutcome::record(*selection, *index));
    else
        complete(SelectionOutcome::cancelled());
}

void SelectionOverlayController::beginScrollCapture() { startScrollCapture(); }

void SelectionOverlayController::startScrollCapture()
{
    const auto index = m_model ? m_model->activeScreenIndex() : std::nullopt;
    const auto selection = m_model ? m_model->selectionRect() : std::nullopt;
    if (!m_model || !index || *index < 0 || *index >= m_contexts.size() || !selection || !regionStreamFactory ||
        !startScrollSession || m_scrolling)
        return;
    const QPointer<QScreen> screen = m_contexts[*index].screen;
    // Nothing stitches under 48 rows: refuse what cannot work and keep the
    // selection open for the user to enlarge.
    const KeyableOverlayWindow *window = *index < m_windows.size() ? m_windows[*index] : nullptr;
    const double scale = window && window->height() > 0
                             ? double(m_contexts[*index].image.height()) / window->height()
                             : (screen ? screen->devicePixelRatio() : 1.0);
    if (selection->height() * scale < minimumScrollSelectionPixels) {
        toast(QStringLiteral("选区太小，无法拼接长图"), QStringLiteral("exclamationmark.triangle.fill"));
        return;
    }
    removeMonitors();
    for (KeyableOverlayWindow *w : std::as_const(m_windows))
        w->orderOut();
    m_scrolling = true;

    ScrollCaptureRequest request;
    request.region = *selection;
    request.screen = screen;
    const RegionStreamFactory factory = regionStreamFactory;
    const std::optional<quint32> displayId = displayIdForScreen && screen ? displayIdForScreen(screen) : std::nullopt;
    request.startStream = [factory, displayId](QRectF region, QObject *context, RegionFrameCallback onFrame) {
        return openRegionStream(factory, region, displayId, context, std::move(onFrame));
    };
    QPointer<SelectionOverlayController> self(this);
    request.onComplete = [self](std::optional<QImage> image, QString notice) {
        if (self)
            self->scrollCaptureFinished(std::move(image), std::move(notice));
    };
    startScrollSession(std::move(request));
}

void SelectionOverlayController::scrollCaptureFinished(std::optional<QImage> image, QString notice)
{
    if (!m_scrolling)
        return;
    if (!image) {
        complete(SelectionOutcome::cancelled());
        return;
    }
    SelectionOutcome outcome = SelectionOutcome::finish(std::move(*image));
    outcome.notice = std::move(notice);
    complete(std::move(outcome));
}

QString SelectionOverlayController::askSaveAsPathOverHiddenOverlay()
{
    // The dialog needs the keyboard and must not sit under a full-screen
    // window: our windows step aside (grab and key filter too) and come back
    // exactly as they were when the user cancels.
    removeMonitors();
    for (KeyableOverlayWindow *w : std::as_const(m_windows))
        w->orderOut();
    QPointer<SelectionOverlayController> self(this);
    const QString path = askSaveAsPath();
    if (!self || !path.isEmpty() || m_windows.isEmpty())
        return path;
    for (int i = 0; i < m_windows.size(); ++i) {
        if (i != m_keyWindowIndex)
            m_windows[i]->orderFront();
    }
    const int key = m_keyWindowIndex >= 0 && m_keyWindowIndex < m_windows.size() ? m_keyWindowIndex : 0;
    m_windows[key]->makeKeyAndOrderFront();
    installMonitors();
    qCInfo(lcCapture) << "Save-as cancelled: back to the overlay";
    return path;
}
