#pragma once

#include "platform/core/WorkerPool.h"

#include <algorithm>
#include <cstdint>

// Runs body(first, last) over the rows [0, count) split into bands: on the
// pool's threads and the caller's when a pool is given, else on the caller's
// alone. A few bands a thread, so that bands of uneven cost even out.
template <class Body>
void ForBands(WorkerPool* pool, int count, const Body& body)
{
    if (count <= 0)
        return;
    const int threads = pool ? pool->ThreadCount() : 1;
    const int bands = std::min(count, threads == 1 ? 1 : threads * 4);
    if (bands <= 1) {
        body(0, count);
        return;
    }
    pool->Run(bands, [&](int band) {
        int first = static_cast<int>(int64_t { count } * band / bands);
        int last = static_cast<int>(int64_t { count } * (band + 1) / bands);
        body(first, last);
    });
}
