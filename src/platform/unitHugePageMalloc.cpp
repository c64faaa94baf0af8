/*
 * Restarts the process once with the glibc heap tunables added, keeping any tunables already set.
 */
#include "platform/unitHugePageMalloc.h"

#include <cstdlib>
#include <string>

#ifdef __linux__
#include <unistd.h>
#endif

void RestartWithHugePageMalloc([[maybe_unused]] char** argv)
{
#ifdef __linux__
    constexpr const char* Tunable = "glibc.malloc.hugetlb=1:glibc.malloc.arena_max=1";
    const char* current = std::getenv("GLIBC_TUNABLES");
    const std::string tunables = current ? current : "";
    // A hugetlb tunable already present, from the first run or from the user, stops the restart,
    // so it happens at most once.
    if (tunables.find("glibc.malloc.hugetlb") != std::string::npos) return;
    const std::string wanted = tunables.empty() ? Tunable : tunables + ":" + Tunable;
    if (setenv("GLIBC_TUNABLES", wanted.c_str(), 1) != 0) return;
    // /proc/self/exe is this program even when argv[0] is no path to it.
    execv("/proc/self/exe", argv);
    // Could not restart: run on with the usual heap.
#endif
}
