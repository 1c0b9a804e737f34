#include "editor/OverlayHintAnnouncer.h"

#include "ui/PaintedAccessible.h"

#include <QWidget>

OverlayHintAnnouncer::OverlayHintAnnouncer(QWidget *overlay, std::function<QString()> hint)
    : QObject(overlay), m_overlay(overlay), m_hint(std::move(hint))
{
    PaintedAccessibleSpec a11y;
    a11y.role = QAccessible::Canvas;
    a11y.name = m_hint;
    setPaintedAccessible(overlay, std::move(a11y));
    m_last = m_hint();
}

void OverlayHintAnnouncer::refresh()
{
    const QString now = m_hint();
    if (now == m_last)
        return;
    m_last = now;
    announceAccessibly(m_overlay);
}
