#include "tools/ColorPicker.h"

#include "core/Log.h"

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
    qCInfo(lcCapture) << "Colour picker requested before the app state exists";
}
