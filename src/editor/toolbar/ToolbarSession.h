#pragma once
// What the overlay's bars read and write of a running session. The bars sit
// below the editor, so they see the session model only through this face;
// the editor implements it over its SelectionModel.
#include "core/AnnotationStyle.h"
#include "decor/TemplateModel.h"
#include "decor/WatermarkModel.h"
#include "editor/toolbar/AnnotationTool.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class ToolbarSession : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The session's outcomes and changes the strip's buttons reach.
    enum class Action { aiProcess, scrollCapture, pin, saveAs, finish, copy, rotate };

    virtual std::optional<AnnotationTool> tool() const = 0;
    virtual void setTool(std::optional<AnnotationTool> tool) = 0;

    // Identity of the chip whose slider popover is open, none when closed.
    virtual std::optional<QString> expandedSliderLabel() const = 0;
    virtual void setExpandedSliderLabel(const std::optional<QString> &label) = 0;

    virtual bool isTemplatePickerVisible() const = 0;
    virtual void setTemplatePickerVisible(bool visible) = 0;
    virtual bool isWatermarkPickerVisible() const = 0;
    virtual void setWatermarkPickerVisible(bool visible) = 0;
    virtual bool isCanvasMode() const = 0;
    virtual bool isPinned() const = 0;
    virtual void setPinned(bool pinned) = 0;

    // Removes the last annotation; nothing when there is none.
    virtual void undo() = 0;
    // Calls the session's callback for `action`; nothing when it is not set.
    virtual void invoke(Action action) = 0;

    // The style the property bar edits: the text being typed, else the
    // selected annotation, else the current style. Writes go the same way.
    virtual AnnotationStyle activeStyle() const = 0;
    virtual void setActiveStyle(const AnnotationStyle &style) = 0;
    // Tool whose controls the property bar shows; none: no property bar.
    virtual std::optional<AnnotationTool> propertyBarTool() const = 0;

    // What the template and watermark quick picks offer.
    virtual QList<TemplateModel> templates() const = 0;
    virtual QList<WatermarkModel> watermarks() const = 0;
    virtual std::optional<WatermarkModel> defaultWatermark() const = 0;
    // Finish the session with a template or a watermark; nothing when the
    // session has no such callback.
    virtual void applyTemplate(const TemplateModel &templ) = 0;
    virtual void applyWatermark(const WatermarkModel &watermark) = 0;

signals:
    // Anything above changed; the bars redraw and rebuild from it.
    void changed();
};
