#pragma once
// Loading the log module "Gimlet" from the program directory, the same way in every module.
#include "vd/log.h"

// The log module's table, or NULL when the module or its export is missing. The module stays
// loaded for the life of the process.
const LogInterface* FetchLogTable();

// Fetches the table into the caller's own table variable and names the caller's component with
// InitLog. Leaves *variable as it was when there is no log module. Returns *variable.
const LogInterface* OpenLogModule(const LogInterface** variable, const char* component);
