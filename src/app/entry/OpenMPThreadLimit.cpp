#include "OpenMPThreadLimit.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

void limitOpenMPThreads(char **argv)
{
    if (std::getenv("OMP_THREAD_LIMIT"))
        return;
    ::setenv("OMP_THREAD_LIMIT", "1", 1);
    // A runtime loaded later (Tesseract's, at the first recognition: see
    // LazyLibraries.cpp) reads the variable then. One loaded at start has
    // read it already and the program must start again: Qt's BLAKE2 library
    // brings it in on Debian, and so does Tesseract where it is linked at
    // start (sanitizer builds, other processors).
    if (::dlopen("libgomp.so.1", RTLD_LAZY | RTLD_NOLOAD))
        ::execv("/proc/self/exe", argv);
    // exec failed (no /proc?): carry on with the default thread count.
}
