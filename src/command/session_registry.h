#pragma once
// The live sessions of the library. A session pointer handed to a caller is looked up here before
// any slot calls through it, so a pointer that was never created or was already destroyed is refused
// instead of being used. A slot holds its own reference for the length of the call, so a session
// destroyed by another thread meanwhile is freed only when that call has ended.
#include <memory>

#include "session_base.h"

namespace vd::command {

// Makes the session live and answers the opaque pointer for the caller.
void* registerSession(std::shared_ptr<CSessionBase> session);
// The live session behind `handle`, or nullptr.
std::shared_ptr<CSessionBase> findSession(void* handle);
// Removes the session behind `handle` from the live ones and answers it (nullptr when not live).
std::shared_ptr<CSessionBase> unregisterSession(void* handle);

}  // namespace vd::command
