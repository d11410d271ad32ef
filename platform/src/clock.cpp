#include "platform/clock.h"

#include <time.h>

#include <atomic>

namespace {
// The replacement clock of a test, or NULL for the system clock.
std::atomic<const VdClockOps*> g_clock_ops{nullptr};
}  // namespace

uint64_t vd_tick_ms() {
    if (const VdClockOps* ops = g_clock_ops.load(std::memory_order_acquire)) return ops->tick_ms(ops->user);
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

void vd_sleep_ms(uint32_t ms) {
    if (const VdClockOps* ops = g_clock_ops.load(std::memory_order_acquire)) {
        ops->sleep_ms(ms, ops->user);
        return;
    }
    timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void vd_clock_set(const VdClockOps* ops) {
    g_clock_ops.store(ops, std::memory_order_release);
}
