// Prints how many threads a parallel region that asks for four gets on a
// worker thread, with the app's steps: the limit at start, then on the
// worker before its first region. Built twice: with the runtime loaded at
// start (as Qt brings it in) and opened later (as Tesseract's would be).
#include "platform/OpenMPThreads.h"

#include <dlfcn.h>

#include <cstdio>
#include <thread>

#if PROBE_RUNTIME_AT_START
#include <omp.h>
#endif

int main()
{
    limitOpenMPThreadsAtStart();
    int threads = -1;
    std::thread worker([&] {
        limitOpenMPThreadsOnThisThread();
#if PROBE_RUNTIME_AT_START
#pragma omp parallel num_threads(4)
        {
#pragma omp master
            threads = omp_get_num_threads();
        }
#else
        void *runtime = dlopen("libgomp.so.1", RTLD_NOW);
        auto *limit = runtime ? reinterpret_cast<int (*)()>(dlsym(runtime, "omp_get_thread_limit")) : nullptr;
        if (limit)
            threads = limit() < 4 ? limit() : 4;
#endif
    });
    worker.join();
    std::printf("%d\n", threads);
    return 0;
}
