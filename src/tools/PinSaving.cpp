#include "tools/PinSaving.h"

#include "capture/ScreenshotManager.h"

namespace PinSaving {

Target target(const QString &chosenPath, ImageFormat settingsFormat)
{
    if (const auto typed = ScreenshotManager::formatForFileName(chosenPath))
        return {chosenPath, *typed};
    return {chosenPath + QLatin1Char('.') + ScreenshotManager::fileExtension(settingsFormat), settingsFormat};
}

} // namespace PinSaving
