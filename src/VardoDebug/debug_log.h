#pragma once
// The debugger output of the program: every line also goes to a log file in the per-user private
// folder, which the debug-output viewer opens.
#include <string>

namespace vardodebug {

// The log file: <private folder>/vardodebug-debug.log ("" when the private folder is unusable).
std::string DebugLogPath();
// Sends the debugger output to standard error and to the log file.
void InstallDebugLogSink();
// Creates the (empty) log file when it is missing, so the viewer has a file to open.
bool EnsureDebugLogExists();

}  // namespace vardodebug
