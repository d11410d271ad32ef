#pragma once
// The session factory: makes the session object of a session type.
#include <memory>

#include "session_base.h"

namespace vd::command {

// A new FEL (1), FES (8) or DRAM (16) session; nullptr for any other type. Logs the creation line.
std::shared_ptr<CSessionBase> createSession(int type);

}  // namespace vd::command
