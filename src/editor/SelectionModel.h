#pragma once
// The one observable state of an overlay session, shared by the controller,
// every overlay view (one per display), the keyboard handling and the
// toolbars. Geometry is in overlay points of the active display (origin at the
// display's top-left corner, y down). The model knows nothing of windows or
// images.
//
// Observation: every setter emits changed() unless the new value equals the
// stored one; callbacks, annotations, the draft annotation and the text
// session always notify.
#include "core/AnnotationStyle.h"
#include "decor/TemplateModel.h"
#include "decor/WatermarkModel.h"
#include "editor/Annotation.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <variant>

enum class HotkeyAction;

class SelectionModel : public QObject {
    Q_OBJECT
public:
    // The open in-place text editor.
    struct TextEditingSession {
        struct NewText {
            bool operator==(const NewText &) const = default;
        };
        struct BadgeLabel {
            QUuid badgeID;
            bool operator==(const BadgeLabel &) const = default;
        };
        using Target = std::variant<NewText, BadgeLabel>;

        QPointF origin;       // top-left of the text, overlay points
        QString text;
        AnnotationStyle style;
        double maxWidth = 0;  // wrapping width, points
        Target target = NewText{};
        std::optional<Annotation> restoreOnCancel;

        bool isBadgeLabel() const { return std::holds_alternative<BadgeLabel>(target); }
    };
    using PickableWindows = QMap<int, QList<QRectF>>;
    using Action = std::function<void()>;

    explicit SelectionModel(QObject *parent = nullptr);

    // --- Fields (getter + setter) ------------------------------------------
    std::optional<int> activeScreenIndex() const { return m_activeScreenIndex; }
    void setActiveScreenIndex(std::optional<int> v) { set(m_activeScreenIndex, v); }
    std::optional<QRectF> selectionRect() const { return m_selectionRect; }
    void setSelectionRect(std::optional<QRectF> v) { set(m_selectionRect, v); }
    std::optional<QRectF> draftSelection() const { return m_draftSelection; }
    void setDraftSelection(std::optional<QRectF> v) { set(m_draftSelection, v); }
    QString selectionKeyHint() const { return m_selectionKeyHint; }
    void setSelectionKeyHint(const QString &v) { set(m_selectionKeyHint, v); }
    bool isWindowPickMode() const { return m_isWindowPickMode; }
    void setWindowPickMode(bool v) { set(m_isWindowPickMode, v); }
    const PickableWindows &pickableWindows() const { return m_pickableWindows; }
    void setPickableWindows(const PickableWindows &v) { set(m_pickableWindows, v); }
    std::optional<QRectF> hoveredWindowRect() const { return m_hoveredWindowRect; }
    void setHoveredWindowRect(std::optional<QRectF> v) { set(m_hoveredWindowRect, v); }
    std::optional<int> hoveredWindowScreen() const { return m_hoveredWindowScreen; }
    void setHoveredWindowScreen(std::optional<int> v) { set(m_hoveredWindowScreen, v); }
    bool isColorPickMode() const { return m_isColorPickMode; }
    void setColorPickMode(bool v) { set(m_isColorPickMode, v); }
    std::optional<QString> expandedSliderLabel() const { return m_expandedSliderLabel; }
    void setExpandedSliderLabel(std::optional<QString> v) { set(m_expandedSliderLabel, v); }
    std::optional<AnnotationTool> tool() const { return m_tool; }
    void setTool(std::optional<AnnotationTool> v) { set(m_tool, v); }
    const AnnotationStyle &style() const { return m_style; }
    void setStyle(const AnnotationStyle &v) { set(m_style, v); }
    const QList<Annotation> &annotations() const { return m_annotations; }
    void setAnnotations(const QList<Annotation> &v) { m_annotations = v; emit changed(); }
    const std::optional<Annotation> &draftAnnotation() const { return m_draftAnnotation; }
    void setDraftAnnotation(const std::optional<Annotation> &v) { m_draftAnnotation = v; emit changed(); }
    std::optional<QUuid> selectedAnnotationID() const { return m_selectedAnnotationID; }
    void setSelectedAnnotationID(std::optional<QUuid> v) { set(m_selectedAnnotationID, v); }
    bool isPinned() const { return m_isPinned; }
    void setPinned(bool v) { set(m_isPinned, v); }
    bool isSpaceDown() const { return m_isSpaceDown; }
    void setSpaceDown(bool v) { set(m_isSpaceDown, v); }
    const std::optional<TextEditingSession> &editingText() const { return m_editingText; }
    void setEditingText(const std::optional<TextEditingSession> &v) { m_editingText = v; emit changed(); }
    bool isCanvasMode() const { return m_isCanvasMode; }
    void setCanvasMode(bool v) { set(m_isCanvasMode, v); }
    // Canvas mode: where the edited image lies on its display. The selection
    // is kept inside it, so nothing of the backdrop around it is ever cropped.
    std::optional<QRectF> canvasImageRect() const { return m_canvasImageRect; }
    void setCanvasImageRect(std::optional<QRectF> v) { set(m_canvasImageRect, v); }
    // The rectangle a selection on a display of `displayBounds` may occupy.
    QRectF selectionBounds(const QRectF &displayBounds) const
    {
        return m_canvasImageRect ? m_canvasImageRect->intersected(displayBounds) : displayBounds;
    }
    bool isRecordMode() const { return m_isRecordMode; }
    void setRecordMode(bool v) { set(m_isRecordMode, v); }
    const QList<TemplateModel> &templates() const { return m_templates; }
    void setTemplates(const QList<TemplateModel> &v) { set(m_templates, v); }
    bool isTemplatePickerVisible() const { return m_isTemplatePickerVisible; }
    void setTemplatePickerVisible(bool v) { set(m_isTemplatePickerVisible, v); }
    const QList<WatermarkModel> &watermarks() const { return m_watermarks; }
    void setWatermarks(const QList<WatermarkModel> &v) { set(m_watermarks, v); }
    const std::optional<WatermarkModel> &defaultWatermark() const { return m_defaultWatermark; }
    void setDefaultWatermark(const std::optional<WatermarkModel> &v) { set(m_defaultWatermark, v); }
    bool isWatermarkPickerVisible() const { return m_isWatermarkPickerVisible; }
    void setWatermarkPickerVisible(bool v) { set(m_isWatermarkPickerVisible, v); }
    bool autoEnterScrollOnSelection() const { return m_autoEnterScrollOnSelection; }
    void setAutoEnterScrollOnSelection(bool v) { set(m_autoEnterScrollOnSelection, v); }
    bool autoAIOnSelection() const { return m_autoAIOnSelection; }
    void setAutoAIOnSelection(bool v) { set(m_autoAIOnSelection, v); }

    // Session callbacks, installed by the controller; calling an unset one does nothing.
    Action onCopy, onFinish, onCancel, onSaveAs, onScrollCapture, onPin, onAIProcess, onRotate, onStartRecording;
    std::function<void(const TemplateModel &)> onApplyTemplate;
    std::function<void(const WatermarkModel &)> onApplyWatermark;
    std::function<void(bool asHex)> onPickColor;
    static void call(const Action &a) { if (a) a(); }

    // --- Operations ----------------------------------------------------------
    std::optional<qsizetype> selectedAnnotationIndex() const;
    // A drag started on display i: moving there discards the selection and annotations.
    void activateScreen(int index);
    void deleteSelectedAnnotation();
    // Moves the selection by (dx, dy) and keeps it inside `bounds`.
    void nudgeSelection(double dx, double dy, const QRectF &bounds);
    void undo();
    void adjustThickness(int step);
    void selectColor(qint64 index);
    // Replaces annotation `index` (no-op outside the list); notifies once.
    void replaceAnnotation(qsizetype index, const Annotation &a);
    void appendAnnotation(const Annotation &a);

    // In-place text editing (SelectionModelText.cpp).
    void beginNewText(QPointF at, double maxWidth);
    void addBadge(QPointF at, const QRectF &bounds);
    void beginEditingAnnotation(qsizetype index);
    void commitTextEditing();
    void cancelTextEditing();

signals:
    void changed();

private:
    template <typename T>
    void set(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        emit changed();
    }

    std::optional<int> m_activeScreenIndex;
    std::optional<QRectF> m_selectionRect;
    std::optional<QRectF> m_draftSelection;
    QString m_selectionKeyHint;
    bool m_isWindowPickMode = false;
    PickableWindows m_pickableWindows;
    std::optional<QRectF> m_hoveredWindowRect;
    std::optional<int> m_hoveredWindowScreen;
    bool m_isColorPickMode = false;
    std::optional<QString> m_expandedSliderLabel;
    std::optional<AnnotationTool> m_tool;
    AnnotationStyle m_style;
    QList<Annotation> m_annotations;
    std::optional<Annotation> m_draftAnnotation;
    std::optional<QUuid> m_selectedAnnotationID;
    bool m_isPinned = false;
    bool m_isSpaceDown = false;
    std::optional<TextEditingSession> m_editingText;
    bool m_isCanvasMode = false;
    std::optional<QRectF> m_canvasImageRect;
    bool m_isRecordMode = false;
    QList<TemplateModel> m_templates;
    bool m_isTemplatePickerVisible = false;
    QList<WatermarkModel> m_watermarks;
    std::optional<WatermarkModel> m_defaultWatermark;
    bool m_isWatermarkPickerVisible = false;
    bool m_autoEnterScrollOnSelection = false;
    bool m_autoAIOnSelection = false;
};
