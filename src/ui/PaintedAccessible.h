#pragma once
// Screen-reader support for controls we paint ourselves. Qt describes its own
// widgets over AT-SPI, but a painted chip or a row of painted swatches is one
// blank widget to it: no name, no role, no parts. A control describes itself
// once with `setPaintedAccessible` (usually in its constructor) and the kit's
// accessibility factory answers for it: name, role, states, a value, the press
// / toggle action, and one child per painted part (a segment, a swatch).
#include <QAccessible>
#include <QList>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// One painted part of a control, e.g. one option of a segmented choice.
struct PaintedAccessibleItem {
    QString name;
    QAccessible::Role role = QAccessible::RadioButton;
    QRect rect; // in the control's coordinates
    std::optional<bool> checked; // set: checkable, with this state
    bool selected = false;
};

struct PaintedAccessibleRange {
    std::function<double()> value;
    std::function<void(double)> setValue; // may be empty: read-only
    std::function<double()> minimum;
    std::function<double()> maximum;
    double step = 0;
};

struct PaintedAccessibleSpec {
    QAccessible::Role role = QAccessible::Button;
    // The name; empty or unset falls back to the widget's accessibleName,
    // then its toolTip.
    std::function<QString()> name;
    // A value read out after the name (a chip's "4 px"); the Value text.
    std::function<QString()> valueText;
    // A value: the control is checkable (a toggle) and this says whether it
    // is on; nothing (or unset): not checkable.
    std::function<std::optional<bool>()> checked;
    // The press (or toggle) action; empty: the control has no action.
    std::function<void()> press;
    std::optional<PaintedAccessibleRange> range;
    // The painted parts, in order, and how to activate one.
    std::function<QList<PaintedAccessibleItem>()> items;
    std::function<void(int)> pressItem;
};

// Describes `widget` to assistive technology; call before the widget is
// first queried (the constructor is the place). Installs the factory once.
void setPaintedAccessible(QWidget *widget, PaintedAccessibleSpec spec);

// Tells listeners that what the spec reports (state, value, name) changed.
void notifyPaintedAccessibleChanged(QWidget *widget);

// The name a control without its own text is announced by: its accessible
// name, else its tooltip.
QString accessibleNameOrToolTip(const QWidget *widget);

// Has `widget`'s name read out at once, as an alert (a toast, a hint line).
void announceAccessibly(QWidget *widget);
