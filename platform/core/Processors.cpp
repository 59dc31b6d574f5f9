/*
 * Counts the processors open to this process, trying the affinity mask on Linux before the general
 * hardware count.
 */
#include "platform/core/Processors.h"

#include <algorithm>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

int UsableProcessorCount()
{
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return count;
    }
#endif
    // hardware_concurrency may return 0 when the count is unknown, hence the lower bound.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}
