// Prints the thread limit the OpenMP runtime read when it started, after the
// app's first step of main(). Built twice: with the runtime linked at start,
// and opening it later the way the app's first recognition does.
#include "app/entry/OpenMPThreadLimit.h"

#include <dlfcn.h>

#include <cstdio>

int main(int, char **argv)
{
    limitOpenMPThreads(argv);
    void *runtime = dlopen("libgomp.so.1", RTLD_NOW);
    auto *threadLimit = runtime ? reinterpret_cast<int (*)()>(dlsym(runtime, "omp_get_thread_limit")) : nullptr;
    if (!threadLimit)
        return 1;
    std::printf("%d\n", threadLimit());
    return 0;
}
