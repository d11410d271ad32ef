// The adb client module: its AdbInterface table over the adb server's protocol on 127.0.0.1.
#include <stdlib.h>
#include <string.h>

#include <string>

#include "adb_client.h"
#include "adb_command.h"
#include "adb_protocol.h"
#include "lanyard_log.h"
#include "vd/adb.h"
#include "vd/export.h"

namespace {

using namespace lanyard;

constexpr int kListTimeoutMs = 5000;
constexpr int kDefaultCommandTimeoutMs = 10000;  // for a caller that gives none (<= 0)

int InitAdb() {
    try {
        AdbReply reply =
            AdbClient(AdbSettings::FromEnvironment()).HostQuery("host:version", Deadline(kListTimeoutMs));
        if (reply.ok()) return 0;
        VD_LOG(LanyardLog(), VD_LOG_ERROR, "lanyard_module.cpp", "InitAdb", "adb server not available: %s",
               AdbErrorText(reply.error));
    } catch (...) {
    }
    return -1;
}

int ListAdbDevices(AdbDeviceList* list) {
    if (!list) return -1;
    try {
        AdbReply reply =
            AdbClient(AdbSettings::FromEnvironment()).HostQuery("host:devices", Deadline(kListTimeoutMs));
        if (!reply.ok()) {
            VD_LOG(LanyardLog(), VD_LOG_ERROR, "lanyard_module.cpp", "ListAdbDevices",
                   "host:devices failed: %s %s", AdbErrorText(reply.error), reply.text.c_str());
            return -1;
        }
        if (int left_out = ParseDeviceList(reply.text, list); left_out > 0)
            VD_LOG(LanyardLog(), VD_LOG_ERROR, "lanyard_module.cpp", "ListAdbDevices",
                   "%d device line(s) left out (malformed, serial too long, or past %d devices)", left_out,
                   int(VD_ADB_LIST_MAX));
        return 0;
    } catch (...) {
        return -1;
    }
}

// Hands `text` to the caller as a malloc'ed NUL-terminated copy (NULL when empty).
void GiveOutput(const std::string& text, char** output, int* output_length) {
    if (output) *output = nullptr;
    if (output_length) *output_length = 0;
    if (!output || text.empty()) return;
    char* copy = static_cast<char*>(malloc(text.size() + 1));
    if (!copy) return;
    memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    *output = copy;
    if (output_length) *output_length = int(text.size());
}

int RunAdbCommand(const char* command_line, int timeout_ms, char** output, int* output_length) {
    GiveOutput({}, output, output_length);
    if (!command_line) return -1;
    try {
        AdbCommandLine line;
        std::string why;
        if (!ParseCommandLine(command_line, &line, &why)) {
            VD_LOG(LanyardLog(), VD_LOG_ERROR, "lanyard_module.cpp", "RunAdbCommand", "refused \"%s\": %s",
                   command_line, why.c_str());
            return -1;
        }
        AdbCommandResult result = RunCommandLine(AdbSettings::FromEnvironment(), line,
                                                 timeout_ms > 0 ? timeout_ms : kDefaultCommandTimeoutMs);
        GiveOutput(result.output, output, output_length);
        return result.ok ? 0 : -1;
    } catch (...) {
        return -1;
    }
}

void FreeAdbOutput(char* output) {
    free(output);
}

const AdbInterface kAdbInterface = {InitAdb, {}, ListAdbDevices, RunAdbCommand, FreeAdbOutput};

}  // namespace

VD_EXPORT const AdbInterface* GetInterface(const void* /*unused*/) {
    return &kAdbInterface;
}
