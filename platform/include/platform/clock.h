#pragma once
// The clock: a monotonic tick count in milliseconds and a sleep, both replaceable by tests.
#include <stdint.h>

// Milliseconds since an arbitrary start (GetTickCount64 stand-in).
uint64_t vd_tick_ms();
// Sleeps the calling thread for `ms` milliseconds.
void vd_sleep_ms(uint32_t ms);

// A replacement clock; both entries are required. The table must outlive its use.
struct VdClockOps {
    uint64_t (*tick_ms)(void* user);
    void (*sleep_ms)(uint32_t ms, void* user);
    void* user;
};
// Installs `ops` (NULL returns to the system clock).
void vd_clock_set(const VdClockOps* ops);
