#pragma once
// The slider popover of an expanded property chip. The chip does not draw its
// slider: the overlay keeps one panel, and a host finds the first expanded
// chip on screen and floats the panel next to it, so the popover can reach
// beyond the bar and survives the chip's own redraws.
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include "editor/toolbar/PropertyChips.h"

// Centre of the panel for a chip at `chip` in an overlay of `size`: 20 below
// the chip (20 above when less than 40 is left below), horizontally on the
// chip but at least 110 from either side.
QPointF sliderPopoverCenter(const QRectF &chip, const QSizeF &size);

class SliderPopoverPanel : public QWidget {
    Q_OBJECT
public:
    explicit SliderPopoverPanel(QWidget *parent = nullptr);
    void setChip(ValueStepperChip *chip);
    ValueStepperChip *chip() const { return m_chip; }

    // The slider's track inside the panel (its value follows the pointer there).
    QRectF trackRect() const;
    // Value for a pointer at x (panel coordinates), as the shared slider maps it.
    double valueAt(double x) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void setFromPointer(double x);
    QPointer<ValueStepperChip> m_chip;
};

// Keeps the panel of one overlay root in step with its chips.
class SliderPopoverHost : public QObject {
    Q_OBJECT
public:
    explicit SliderPopoverHost(QWidget *root);
    SliderPopoverPanel *panel() const { return m_panel; }
    // First expanded chip under the root, in view order; none when none.
    ValueStepperChip *expandedChip() const;

public slots:
    // Shows, moves or hides the panel; call after the session changed or the bars moved.
    void refresh();

private:
    QWidget *m_root;
    SliderPopoverPanel *m_panel;
};
