#pragma once
// Where and how "另存为…" of a pin writes: the typed extension decides the
// encoding (png; jpg, jpeg; tif, tiff; any case); a name without one, or with
// one we do not write, gets the settings' format and its extension appended.
#include "core/CaptureTypes.h"

#include <QString>

namespace PinSaving {

struct Target {
    QString path;
    ImageFormat format;
    bool operator==(const Target &) const = default;
};

Target target(const QString &chosenPath, ImageFormat settingsFormat);

} // namespace PinSaving
