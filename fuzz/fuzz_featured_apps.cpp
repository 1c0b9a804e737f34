// The featured-apps document from the web platform: decoded, and every
// address it gives is checked the way the page follows it.
#include "FuzzSupport.h"

#include "settings/FeaturedApps.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzsupport::startApplication(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto response = decodeFeaturedApps(fuzzsupport::bytes(data, size));
    if (!response)
        return 0;
    for (const FeaturedApp &app : response->apps) {
        FUZZ_CHECK(app.displayedStars() >= 0 && app.displayedStars() <= 5);
        // An empty English name takes the Chinese one.
        FUZZ_CHECK(!app.nameEn.isEmpty() || app.nameZh.isEmpty());
        for (bool chinese : {true, false}) {
            for (const auto &url : {app.downloadTarget(chinese), webURL(app.homepage(chinese)), app.iconURL()}) {
                if (url) {
                    const QString scheme = url->scheme().toLower();
                    FUZZ_CHECK(scheme == QLatin1String("http") || scheme == QLatin1String("https"));
                }
            }
        }
    }
    return 0;
}
