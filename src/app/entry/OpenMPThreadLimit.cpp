// Tesseract's OpenMP runtime reads OMP_THREAD_LIMIT once, in its library
// constructor, before main() runs. Without a limit, recognition on a small
// machine runs several times slower (the threads fight over the cores).
// Functions in the executable's .preinit_array run before the constructor of
// any shared library, so setting the variable here is early enough, and the
// program need not start itself a second time to get it (which doubled the
// cost of loading its libraries at every start). A limit the user chose is
// kept. Linked into the executable itself: a pre-init function in a shared
// library would not run at all.
#include <cstdlib>

namespace {

void limitOpenMPThreads(int, char **, char **)
{
    ::setenv("OMP_THREAD_LIMIT", "1", 0);
}

} // namespace

[[gnu::section(".preinit_array"), gnu::used]] static void (*quorvelPreinit)(int, char **, char **) = limitOpenMPThreads;
