#pragma once
// The stand-in for the platform's blurred window material behind toasts,
// panels, heads-up displays and toolbars.
//
// X11 has no portable behind-window blur, so this draws the surface colour
// instead: slightly see-through when its window is translucent (a compositor
// runs and the window asked for a translucent background), opaque otherwise.
// Callers lay their own surface tint over it as they would over the blur.
#include <QWidget>

class VisualEffectBackground : public QWidget {
    Q_OBJECT
public:
    // The materials the app asks for, with the raw values of the system
    // enumeration they come from.
    enum class Material { titlebar = 3, selection = 4, menu = 5, popover = 6, sidebar = 7, headerView = 10,
                          sheet = 11, windowBackground = 12, hudWindow = 13, fullScreenUI = 15, toolTip = 17,
                          contentBackground = 18, underWindowBackground = 21, underPageBackground = 22 };

    explicit VisualEffectBackground(Material material = Material::hudWindow, QWidget *parent = nullptr);

    Material material() const { return m_material; }
    void setMaterial(Material material);

    // How much of the surface colour shows when the window is translucent.
    static constexpr double kTranslucentOpacity = 0.88;
    // Whether this background lets what lies behind its window show through.
    bool isTranslucent() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Material m_material;
};
