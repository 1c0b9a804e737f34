#pragma once
// The observable state of one pin: the image's opacity and whether the pin
// lets the mouse through. The panel ignores the mouse exactly while
// isClickThrough is on and isTemporarilySolid is off.
#include <QObject>

class PinState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    double opacity() const { return m_opacity; }
    bool isClickThrough() const { return m_isClickThrough; }
    bool isTemporarilySolid() const { return m_isTemporarilySolid; }

    // Kept within 0.1…1.0; notifies only on a change.
    void setOpacity(double opacity);
    void setClickThrough(bool on);
    void setTemporarilySolid(bool on);

    static constexpr double minOpacity = 0.1;
    static constexpr double maxOpacity = 1.0;

signals:
    void changed();

private:
    double m_opacity = 1.0;
    bool m_isClickThrough = false;
    bool m_isTemporarilySolid = false;
};
