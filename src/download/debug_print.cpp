/*
 * Formats a message into a fixed stack buffer, cutting longer text, and passes it to the debug
 * output.
 */
#include "debug_print.h"

#include <stdarg.h>
#include <stdio.h>

#include "platform/debug_output.h"

namespace vd::tools {

void tools_debug_print(const char* format, ...) {
    char buffer[4096] = {};
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    vd_debug_output(buffer);
}

}  // namespace vd::tools
