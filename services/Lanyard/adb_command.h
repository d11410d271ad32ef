#pragma once
// One adb command line ("adb -s SERIAL reboot efex", "adb shell cd D; echo 0x120 >dump;cat dump"),
// split at blanks as the adb program would take it, and run without a host shell: shell, reboot and
// remount as device services through the server, any other command by the adb program with an
// argument vector.
#include <string>
#include <string_view>
#include <vector>

#include "adb_client.h"

namespace lanyard {

struct AdbCommandLine {
    // The transport request that picks the device: -s SERIAL, -d (USB), -e (emulator), else any.
    std::string transport = "host:transport-any";
    // The same choice as options of the adb program.
    std::vector<std::string> device_options;
    std::string command;            // the first word after the options
    std::vector<std::string> args;  // the words after it
    std::string rest;               // the text after the command word as written, blanks trimmed
};

// Parses a line whose first word names the adb program ("adb" or "adb.exe", any case). Refuses (with
// the reason in `why`) another program, an unknown option, "-s" without a serial, a line without a
// command, and "shell" without a command (an interactive shell has no end).
bool ParseCommandLine(std::string_view line, AdbCommandLine* out, std::string* why);

// The device service a command runs through the server, or "" for one run by the adb program.
std::string DeviceServiceOf(const AdbCommandLine& line);

struct AdbCommandResult {
    bool ok = false;     // ran and ended normally (the program: exit status 0)
    std::string output;  // standard output and error, or the service's stream
};

// Largest output kept; a longer one fails the command.
constexpr size_t kMaxCommandOutput = 16u << 20;

AdbCommandResult RunCommandLine(const AdbSettings& settings, const AdbCommandLine& line, int timeout_ms);

}  // namespace lanyard
