/*
 * Keeps one process-wide atomic count; its relaxed ordering makes the number exact but orders no
 * other memory around it.
 */
#include "platform/core/BackgroundWork.h"

#include <atomic>

namespace {
std::atomic<int> g_running { 0 };
}

namespace BackgroundWork {
void Started() { g_running.fetch_add(1, std::memory_order_relaxed); }
void Finished() { g_running.fetch_sub(1, std::memory_order_relaxed); }
int Running() { return g_running.load(std::memory_order_relaxed); }
} // namespace BackgroundWork
