#pragma once
// The log file: where it lives and how a line is appended to it whole.
#include <string>
#include <string_view>

namespace gimlet {

// The log file path: $VD_LOG_FILE when set, else $XDG_STATE_HOME/vardo/vardo.log, else
// ~/.local/state/vardo/vardo.log. "" when none can be named.
std::string log_file_path();

// Appends `line` to the log file with one write (O_APPEND), creating the file and its folders
// (mode 0700) when missing. Returns false when the file cannot be written.
bool append_log_line(std::string_view line);

}  // namespace gimlet
