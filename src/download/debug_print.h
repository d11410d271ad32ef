#pragma once
// Everything the download library reports goes to the debugger output; there is no log file.

namespace vd::tools {

// Formats into a zeroed 4,096-byte buffer (at most 4,095 characters) and writes it out.
void tools_debug_print(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vd::tools
