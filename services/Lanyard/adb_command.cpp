#include "adb_command.h"

#include <strings.h>

#include "lanyard_log.h"
#include "platform/process.h"

namespace lanyard {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The next word of `text` from `pos`, moving `pos` past it; "" at the end.
std::string_view NextWord(std::string_view text, size_t& pos) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    size_t start = pos;
    while (pos < text.size() && !IsBlank(text[pos])) ++pos;
    return text.substr(start, pos - start);
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool NamesAdb(std::string_view word) {
    return (word.size() == 3 && strncasecmp(word.data(), "adb", 3) == 0) ||
           (word.size() == 7 && strncasecmp(word.data(), "adb.exe", 7) == 0);
}

}  // namespace

bool ParseCommandLine(std::string_view line, AdbCommandLine* out, std::string* why) {
    AdbCommandLine parsed;
    size_t pos = 0;
    if (!NamesAdb(NextWord(line, pos))) {
        *why = "the line does not start with the adb program";
        return false;
    }
    for (;;) {
        std::string_view word = NextWord(line, pos);
        if (word.empty()) {
            *why = "no command";
            return false;
        }
        if (word == "-s") {
            std::string_view serial = NextWord(line, pos);
            if (serial.empty()) {
                *why = "-s without a serial";
                return false;
            }
            parsed.transport = "host:transport:" + std::string(serial);
            parsed.device_options = {"-s", std::string(serial)};
        } else if (word == "-d" || word == "-e") {
            parsed.transport = word == "-d" ? "host:transport-usb" : "host:transport-local";
            parsed.device_options = {std::string(word)};
        } else if (word.front() == '-') {
            *why = "unsupported option " + std::string(word);
            return false;
        } else {
            parsed.command = std::string(word);
            break;
        }
    }
    parsed.rest = std::string(Trim(line.substr(pos)));
    for (std::string_view word = NextWord(line, pos); !word.empty(); word = NextWord(line, pos))
        parsed.args.emplace_back(word);
    if (parsed.command == "shell" && parsed.rest.empty()) {
        *why = "shell without a command";
        return false;
    }
    *out = std::move(parsed);
    return true;
}

std::string DeviceServiceOf(const AdbCommandLine& line) {
    if (line.command == "shell") return "shell:" + line.rest;
    if (line.command == "reboot" && line.args.size() <= 1)
        return "reboot:" + (line.args.empty() ? std::string() : line.args[0]);
    if (line.command == "remount" && line.args.empty()) return "remount:";
    return {};
}

AdbCommandResult RunCommandLine(const AdbSettings& settings, const AdbCommandLine& line, int timeout_ms) {
    AdbCommandResult result;
    std::string service = DeviceServiceOf(line);
    if (!service.empty()) {
        AdbReply reply = AdbClient(settings).DeviceService(line.transport, service, kMaxCommandOutput,
                                                           Deadline(timeout_ms));
        result.ok = reply.ok();
        // A refusal reads as the adb program prints it ("error: device 'X' not found").
        result.output = reply.error == AdbError::kRefused ? "error: " + reply.text : std::move(reply.text);
        if (!result.ok)
            VD_LOG(LanyardLog(), VD_LOG_ERROR, "adb_command.cpp", "RunCommandLine", "adb %s failed: %s",
                   line.command.c_str(), AdbErrorText(reply.error));
        return result;
    }
    VdProcessOptions options;
    options.argv.push_back(settings.program);
    options.argv.insert(options.argv.end(), line.device_options.begin(), line.device_options.end());
    options.argv.push_back(line.command);
    options.argv.insert(options.argv.end(), line.args.begin(), line.args.end());
    options.env = {settings.PortVariable()};
    options.merge_stderr = true;
    options.timeout_ms = uint32_t(timeout_ms);
    VdProcessResult r = vd_process_run(options);
    result.ok = r.ok() && r.output.size() <= kMaxCommandOutput;
    result.output = std::move(r.output);
    if (result.output.size() > kMaxCommandOutput) result.output.resize(kMaxCommandOutput);
    if (!result.ok)
        VD_LOG(LanyardLog(), VD_LOG_ERROR, "adb_command.cpp", "RunCommandLine",
               "adb %s failed (started %d, exit %d, timed out %d)", line.command.c_str(), int(r.started),
               r.exit_code, int(r.timed_out));
    return result;
}

}  // namespace lanyard
