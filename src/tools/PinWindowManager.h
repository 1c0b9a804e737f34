#pragma once
// Pinned images: floating always-on-top panels showing a picture.
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QRect>
#include <optional>



class PinWindowManager : public QObject
{
    Q_OBJECT
public:
    static PinWindowManager &shared();

    // Pins the clipboard's image at its natural size; without one, beeps and logs.
    void pinFromClipboard();

    // Pins `image` in a new panel. With a frame the panel takes it; without one
    // it takes the image's size in logical pixels, centred on the screen under
    // the mouse.
    void pin(const QImage &image, std::optional<QRect> frame = std::nullopt);

    // Panels currently open (for tests and the harness).
    QList<QWidget *> panels() const;

private:
    PinWindowManager() = default;
    QList<QPointer<QWidget>> m_panels;
};
