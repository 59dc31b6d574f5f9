#include "platform/core/Processors.h"

#include <emscripten.h>

// clang-format off
// The page starts the threaded build with Module.workerThreads workers ready
// (and the single-threaded one with none): the pools use exactly those, since
// a thread beyond them would wait for a worker to load while its caller spins.
EM_JS(int, cm_worker_threads, (), { return Module["workerThreads"] | 0; });
// clang-format on

int UsableProcessorCount()
{
#if defined(__EMSCRIPTEN_PTHREADS__)
    int workers = cm_worker_threads();
    return workers > 0 ? workers + 1 : 1;
#else
    return 1;
#endif
}
