/*
 * Fills the whole widget with the theme surface colour: see-through at kTranslucentOpacity when
 * its top-level window has a translucent background, opaque otherwise. The widget ignores the
 * mouse, so clicks reach the widgets beneath it.
 */
#include "ui/VisualEffectBackground.h"

#include "ui/Theme.h"

#include <QPainter>

VisualEffectBackground::VisualEffectBackground(Material material, QWidget *parent)
    : QWidget(parent), m_material(material)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VisualEffectBackground::setMaterial(Material material)
{
    m_material = material;
    update();
}

bool VisualEffectBackground::isTranslucent() const
{
    return window()->testAttribute(Qt::WA_TranslucentBackground);
}

void VisualEffectBackground::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const ThemeColor color = isTranslucent() ? Theme::surface.withOpacity(kTranslucentOpacity) : Theme::surface;
    p.fillRect(rect(), color.resolve(this));
}
