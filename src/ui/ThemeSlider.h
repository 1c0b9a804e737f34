#pragma once
// The shared slider: a thin track, an accent fill up to a round knob.
// Pressing or dragging anywhere sets the value under the pointer at once
// (there is no grab of the knob: each event stands on its own).
#include <QWidget>
#include <optional>

class ThemeSlider : public QWidget {
    Q_OBJECT
public:
    // The upper bound should exceed the lower one; with equal bounds the
    // slider shows its knob at the start and ignores the pointer.
    ThemeSlider(double value, double lower, double upper, QWidget *parent = nullptr);

    double value() const { return m_value; }
    // Sets the value as given (not clamped: a value outside the range draws
    // the knob outside the track) without emitting valueChanged.
    void setValue(double value);
    double lower() const { return m_lower; }
    double upper() const { return m_upper; }
    void setRange(double lower, double upper);

    // Where the knob's left edge lies for the current value and width.
    double knobOffset() const;

    // The fraction of the range under pointer x on a track `width` wide, or
    // nothing when the track is not wider than the knob.
    static std::optional<double> fractionAt(double x, double width, double knobSize = kKnob);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr double kKnob = 14;
    static constexpr double kTrackHeight = 4;

signals:
    // The pointer set a new value (on press and on every drag event).
    void valueChanged(double value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setFromPointer(double x);
    double fraction() const;

    double m_value;
    double m_lower;
    double m_upper;
};
