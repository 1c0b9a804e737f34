#include "devtools/DeveloperHarness.h"

#include "core/Log.h"
#include "devtools/RecordSelfTest.h"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace {
bool present(const char *name)
{
    return qEnvironmentVariableIsSet(name);
}
} // namespace

namespace DebugKeychainSelfTest {
void runIfRequested()
{
    if (!present("QUORVEL_KEYCHAIN_SELFTEST"))
        return;
    // The self-test is not part of this build: fail loudly rather than let a
    // script believe the secret store was checked.
    std::fputs("KEYCHAIN SELFTEST: not available in this build\n", stderr);
    std::fflush(stderr);
    std::exit(1);
}
} // namespace DebugKeychainSelfTest

void renderDebugSnapshotsIfRequested()
{
    if (present("QUORVEL_SNAPSHOT_DIR"))
        qCInfo(lcApp) << "Snapshot renderer is not part of this build";
}

void runScrollCaptureSelfTestIfRequested()
{
    if (present("QUORVEL_SCROLL_TEST"))
        qCInfo(lcApp) << "Scroll capture self-test is not part of this build";
}

void runStitchSelfTestIfRequested()
{
    if (present("QUORVEL_STITCH_TEST"))
        qCInfo(lcApp) << "Stitch self-test is not part of this build";
}

namespace DeveloperHarness {
bool start(const QString &variable, const QString &value)
{
    if (variable == QLatin1String("QUORVEL_RECORD_TEST")) {
        recordSelfTest(value); // ends the process
        return true;
    }
    qCInfo(lcApp).noquote() << "Developer self-test" << variable << "is not part of this build";
    return false;
}
} // namespace DeveloperHarness
