#pragma once
// The one process-wide transport lock. It serialises every transport call of every session of the
// command library: a FEL read or write holds it across all of its requests, Connect across the open
// and its verify request, the FES transaction for each of its three transfers. It is re-entrant for
// its owning thread because Read, Write and Connect call Command while holding it.
#include <mutex>

namespace vd::command {

std::recursive_mutex& transportLock();

using TransportLockGuard = std::lock_guard<std::recursive_mutex>;

}  // namespace vd::command
