#include "scroll/ScrollHUDState.h"

ScrollHUDState::ScrollHUDState(QObject *parent)
    : QObject(parent), m_heightText(QStringLiteral("…")), m_statusText(ScrollStatus::manual),
      m_autoScrollTip(ScrollStatus::autoTip)
{
}

namespace {
template <typename T>
bool store(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}
} // namespace

void ScrollHUDState::setHeightText(const QString &v)
{
    if (store(m_heightText, v))
        emit changed();
}

void ScrollHUDState::setStatusText(const QString &v)
{
    if (store(m_statusText, v))
        emit changed();
}

void ScrollHUDState::setIsFull(bool v)
{
    if (store(m_isFull, v))
        emit changed();
}

void ScrollHUDState::setPreview(const QImage &v)
{
    if (m_preview.cacheKey() == v.cacheKey())
        return;
    m_preview = v;
    ++m_previewRevision;
    emit previewChanged();
    emit changed();
}

void ScrollHUDState::setIsAutoScrolling(bool v)
{
    if (store(m_isAutoScrolling, v))
        emit changed();
}

void ScrollHUDState::setAutoScrollAvailability(bool enabled, const QString &tip)
{
    const bool a = store(m_canAutoScroll, enabled);
    const bool b = store(m_autoScrollTip, tip);
    if (a || b)
        emit changed();
}
