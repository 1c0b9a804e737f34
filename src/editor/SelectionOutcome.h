#pragma once
// What one overlay session hands back to the capture flow: exactly one of ten
// outcomes. Images are the selected area of the frozen display, annotations
// drawn in, at device pixels (except a finished scrolling capture, which is the
// stitched image as delivered).
#include <QImage>
#include <QRectF>
#include <QString>

#include <memory>

struct TemplateModel;
struct WatermarkModel;

struct SelectionOutcome {
    enum class Kind { copy, finish, saveAs, applyTemplate, applyWatermark, pin, aiProcess, record, cancelled, rotate };

    Kind kind = Kind::cancelled;
    // copy, finish, saveAs, applyTemplate, applyWatermark, pin, aiProcess.
    QImage image;
    // pin: the frame the pinned panel takes, in Qt global coordinates (points,
    // top-left origin). record: the selection in overlay points of its display.
    QRectF rect;
    // record: index of the display in the presented list of contexts.
    int screenIndex = -1;
    // applyTemplate / applyWatermark: the chosen one (never null for those kinds).
    std::shared_ptr<const TemplateModel> templ;
    std::shared_ptr<const WatermarkModel> watermark;
    // saveAs: the file the user chose while the session was still open (empty
    // when nobody asked yet; the capture flow asks then).
    QString savePath;
    // finish: what the message reporting the saved image must also say (a
    // scrolling capture whose last scroll did not join); empty for most.
    QString notice;

    static SelectionOutcome copy(QImage image) { return withImage(Kind::copy, std::move(image)); }
    static SelectionOutcome finish(QImage image) { return withImage(Kind::finish, std::move(image)); }
    static SelectionOutcome saveAs(QImage image) { return withImage(Kind::saveAs, std::move(image)); }
    static SelectionOutcome aiProcess(QImage image) { return withImage(Kind::aiProcess, std::move(image)); }
    static SelectionOutcome pin(QImage image, QRectF frame)
    {
        SelectionOutcome o = withImage(Kind::pin, std::move(image));
        o.rect = frame;
        return o;
    }
    static SelectionOutcome record(QRectF rect, int screenIndex)
    {
        SelectionOutcome o;
        o.kind = Kind::record;
        o.rect = rect;
        o.screenIndex = screenIndex;
        return o;
    }
    static SelectionOutcome cancelled() { return {}; }
    static SelectionOutcome rotate()
    {
        SelectionOutcome o;
        o.kind = Kind::rotate;
        return o;
    }
    // Defined next to the template and watermark types (SelectionOutcome.cpp).
    static SelectionOutcome applyTemplate(QImage image, const TemplateModel &templ);
    static SelectionOutcome applyWatermark(QImage image, const WatermarkModel &watermark);

private:
    static SelectionOutcome withImage(Kind kind, QImage image)
    {
        SelectionOutcome o;
        o.kind = kind;
        o.image = std::move(image);
        return o;
    }
};
