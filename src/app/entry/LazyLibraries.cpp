// The first call of a lazily loaded library's function (the stubs and their
// tables are generated at build time, cmake/lazy/): open the library, find
// the function, and keep its address so later calls go straight to it.
// FFmpeg, PulseAudio and Tesseract with their dependencies are well over a
// hundred libraries; loading and relocating them at every start cost more
// than the rest of the start together, and their relocated pages stayed in
// the idle tray app for good. Now only a recording or a text recognition
// brings them in.
#include <dlfcn.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace quorvel_lazy {
extern const char *const libraries[];
extern const char *const symbols[];
extern const unsigned char libraryOf[];
extern const std::size_t count;
} // namespace quorvel_lazy

extern "C" void *quorvel_lazy_table[];

extern "C" void *quorvel_lazy_resolve(unsigned index)
{
    using namespace quorvel_lazy;
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    if (void *known = __atomic_load_n(&quorvel_lazy_table[index], __ATOMIC_ACQUIRE))
        return known;
    // RTLD_GLOBAL: a library opened here serves the ones opened after it
    // the way a library loaded at start would.
    void *handle = dlopen(libraries[libraryOf[index]], RTLD_NOW | RTLD_GLOBAL);
    void *address = handle ? dlsym(handle, symbols[index]) : nullptr;
    if (!address) {
        // The package's dependencies install every one of these libraries:
        // one missing means a broken installation, and there is no way to
        // go on with the call.
        std::fprintf(stderr, "Quorvel: cannot load %s from %s: %s\n", symbols[index], libraries[libraryOf[index]],
                     dlerror());
        std::abort();
    }
    __atomic_store_n(&quorvel_lazy_table[index], address, __ATOMIC_RELEASE);
    return address;
}
