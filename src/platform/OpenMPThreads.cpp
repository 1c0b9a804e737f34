#include "platform/OpenMPThreads.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

void limitOpenMPThreadsAtStart()
{
    ::setenv("OMP_THREAD_LIMIT", "1", 0);
}

void limitOpenMPThreadsOnThisThread()
{
    const char *limit = std::getenv("OMP_THREAD_LIMIT");
    if (!limit || std::strcmp(limit, "1") != 0)
        return;
    // No parallel region active on this thread: each runs on the thread
    // that meets it, exactly as with a limit of one. The setting belongs to
    // the calling thread, hence the call on the recognition thread itself.
    using SetMaxActiveLevels = void (*)(int);
    if (auto set = reinterpret_cast<SetMaxActiveLevels>(::dlsym(RTLD_DEFAULT, "omp_set_max_active_levels")))
        set(0);
}
