#pragma once
// The log table of the adb client: the log module of the program directory, loaded at the first line.
#include "vd/log.h"

namespace lanyard {

// The module's log table variable (NULL when the log module is missing); for VD_LOG.
const LogInterface*& LanyardLog();

}  // namespace lanyard
