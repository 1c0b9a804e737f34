#pragma once
// The content of one overlay window: the display's frozen image under a dark
// veil with the selection cut out, the selection chrome (frame, corner
// handles, size label, toolbar group), the annotations (through the
// annotation delegate), the hint line and the magnifier. It owns the pointer
// input of its display. Everything shared between displays is in the model.
#include "editor/OverlayDragMachine.h"

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class OverlayAnnotationDelegate;
class SelectionModel;

class SelectionOverlayView : public QWidget {
    Q_OBJECT
public:
    // `baseImage` is painted as it is: convert it once before (see
    // paintableImage()) so that no paint converts pixels.
    SelectionOverlayView(SelectionModel *model, int screenIndex, QImage baseImage, double screenScale,
                         QWidget *parent = nullptr);
    ~SelectionOverlayView() override;

    // The image in a format the raster engine blits without conversion.
    static QImage paintableImage(QImage image);
    // The dark veil over the frozen image, lighter once there is a selection.
    static QColor veilColor(bool withSelection);
    // A press released within this many points (Manhattan) of where it went
    // down is a click, even when the pointer moved on the way.
    static constexpr double clickSlop = 3;

    SelectionModel *model() const { return m_model; }
    int screenIndex() const { return m_screenIndex; }
    const QImage &baseImage() const { return m_baseImage; }
    double screenScale() const { return m_screenScale; }
    QRectF bounds() const { return QRectF(0, 0, width(), height()); }
    OverlayAnnotationDelegate &annotationDelegate() { return *m_annotations; }
    OverlayDragMachine &dragMachine() { return m_drag; }

    // The selection this display shows (the draft while one is dragged out).
    std::optional<QRectF> shownSelection() const;
    // The first pill of the size label: the selection's size in the pixels
    // the output will have (on the editor's canvas, the image's own pixels).
    QString sizeLabelText(const QRectF &selection) const;
    // Where the toolbar group sits for the committed selection; clicks there
    // never reach the selection.
    std::optional<QRectF> toolbarFrame() const;
    std::optional<QPointF> hoverLocation() const { return m_hoverLocation; }
    void setHoverLocation(std::optional<QPointF> p);

    // Pointer handling, in view coordinates.
    void handleTap(QPointF p);
    void handleDoubleTap(QPointF p);
    void handleHover(std::optional<QPointF> p);   // none: the pointer left
    void showWindowHighlight(const QRectF &window);
    // The template picker's toggle (at most one picker is open).
    void toggleTemplatePicker();

    // Where the start of a session (nothing selected yet) shows more than
    // the frozen image under the veil: the hint line's text and, once the
    // pointer is known, the magnifier. Empty once something is selected.
    QRegion startChromeRegion() const;
    // The hint line alone, on transparent pixels, and where it goes in the
    // view: what a cold start's launcher draws over its veil.
    QImage startHintImage(QPoint *at);

    // Measured sizes of the chrome (zero until first measured).
    QSizeF sizeLabelSize() const { return m_sizeLabelSize; }
    QSizeF toolbarsSize() const { return m_toolbarsSize; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // The toolbar group grows and shrinks by itself (pickers opening): re-place it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void modelChanged();
    void layoutToolbar();
    void paintSelectionChrome(QPainter &p, const QRectF &s);
    void paintSizeLabel(QPainter &p, const QRectF &s);
    void paintHintLine(QPainter &p);
    QRectF hintLineRect() const;
    void paintLoupe(QPainter &p);
    QRectF loupeRect(QPointF at) const;
    QString hintText() const;

    QPointer<SelectionModel> m_model;
    int m_screenIndex = 0;
    QImage m_baseImage;
    double m_screenScale = 1;
    std::unique_ptr<OverlayAnnotationDelegate> m_annotations;
    OverlayDragMachine m_drag;

    // Pointer state of this display.
    std::optional<QPointF> m_hoverLocation;
    std::optional<QRectF> m_pendingHoverRect;
    QTimer m_windowHoverTimer;
    std::optional<QPointF> m_pressPoint;
    double m_pressTravel = 0;   // farthest the pointer got from the press (Manhattan, points)
    bool m_dragging = false;
    bool m_pressWasDoubleClick = false;

    QSizeF m_sizeLabelSize;
    QSizeF m_toolbarsSize;
    // The bars' rectangle as last placed, and the room kept for the rows
    // after the strip (a property bar: spacing 7 and about 38 high; more once
    // a taller row was shown).
    QRectF m_toolbarRect;
    double m_rowsRoom = 46;
    QWidget *m_toolbarGroup = nullptr;
};
