// Whether libavutil is mapped before and after the first calls through the
// lazy-loading stubs, and what those calls returned.
#include "LazyCalls.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {
bool avutilMapped()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libavutil.so") != std::string::npos)
            return true;
    return false;
}
} // namespace

int main()
{
    const bool before = avutilMapped();
    const std::string results = lazyCalls();
    std::printf("before=%d after=%d %s\n", before, avutilMapped(), results.c_str());
    return 0;
}
