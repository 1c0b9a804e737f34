#include "OpenMPThreadLimit.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

void limitOpenMPThreads(char **argv)
{
    if (std::getenv("OMP_THREAD_LIMIT"))
        return;
    ::setenv("OMP_THREAD_LIMIT", "1", 1);
    // The app loads Tesseract, and with it the runtime, at the first
    // recognition (LazyLibraries.cpp), which then reads the variable. Only a
    // build that links it at start (sanitizers, other processors) has read
    // it already and must start again.
    if (::dlopen("libgomp.so.1", RTLD_LAZY | RTLD_NOLOAD))
        ::execv("/proc/self/exe", argv);
    // exec failed (no /proc?): carry on with the default thread count.
}
