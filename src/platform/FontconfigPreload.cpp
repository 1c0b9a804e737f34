#include "platform/FontconfigPreload.h"

#include <fontconfig/fontconfig.h>

namespace FontconfigPreload {

void load()
{
    if (!FcInit())
        return;
    // The properties Qt's font database lists every font with, so the
    // same cache pages are touched.
    FcPattern *pattern = FcPatternCreate();
    FcObjectSet *properties = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_SPACING, FC_FILE,
                                               FC_INDEX, FC_LANG, FC_CHARSET, FC_FOUNDRY, FC_SCALABLE,
                                               FC_PIXEL_SIZE, FC_WIDTH, FC_CAPABILITY, static_cast<char *>(nullptr));
    if (pattern && properties) {
        if (FcFontSet *fonts = FcFontList(nullptr, pattern, properties))
            FcFontSetDestroy(fonts);
    }
    if (properties)
        FcObjectSetDestroy(properties);
    if (pattern)
        FcPatternDestroy(pattern);
}

} // namespace FontconfigPreload
