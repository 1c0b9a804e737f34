#include "tools/ColorPicker.h"

#include "core/Log.h"
#include "core/ToastPresenter.h"
#include "editor/ColorSampling.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

namespace {
std::function<void()> &colorPickFlow()
{
    static std::function<void()> flow;
    return flow;
}
} // namespace

void setColorPickFlow(std::function<void()> flow)
{
    colorPickFlow() = std::move(flow);
}

void startColorPicker()
{
    if (colorPickFlow()) {
        colorPickFlow()();
        return;
    }
    qCInfo(lcCapture) << "Colour picker: no system colour sampler on this desktop and no capture flow to run";
}

void copySampledColor(std::optional<QColor> color)
{
    if (!color || !color->isValid())
        return;
    // Extended RGB keeps components beyond 0…1; the clamp decides what they become.
    const QColor srgb = color->toExtendedRgb();
    if (!srgb.isValid())
        return;
    const QRgb rgb = ColorSampling::rgb8(srgb.redF(), srgb.greenF(), srgb.blueF());
    const QString hex = ColorSampling::hexText(rgb);
    QGuiApplication::clipboard()->setText(hex);
    ToastPresenter::shared().show(QStringLiteral("%1 已复制 · RGB %2, %3, %4").arg(hex).arg(qRed(rgb)).arg(qGreen(rgb)).arg(qBlue(rgb)),
                                  QStringLiteral("checkmark.circle"), QColor(rgb));
}
