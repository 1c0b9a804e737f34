#include "tools/PinState.h"

#include <algorithm>

void PinState::setOpacity(double opacity)
{
    const double clamped = std::clamp(opacity, minOpacity, maxOpacity);
    if (clamped == m_opacity)
        return;
    m_opacity = clamped;
    emit changed();
}

void PinState::setClickThrough(bool on)
{
    if (on == m_isClickThrough)
        return;
    m_isClickThrough = on;
    emit changed();
}

void PinState::setTemporarilySolid(bool on)
{
    if (on == m_isTemporarilySolid)
        return;
    m_isTemporarilySolid = on;
    emit changed();
}
