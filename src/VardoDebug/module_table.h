#pragma once
// The core modules of the program: the table they are loaded from through the plug-in centre, and
// the process-wide pointers to their interface tables (written once during start-up, read after).
#include <string>

#include "platform/win_window.h"
#include "vd/adb.h"
#include "vd/device_command.h"
#include "vd/device_list.h"
#include "vd/host_ui.h"
#include "vd/image.h"
#include "vd/language.h"
#include "vd/log.h"
#include "vd/plugin_centre.h"
#include "vd/plugin_manager.h"
#include "vd/statistic.h"
#include "vd/transport.h"

namespace vardodebug {

enum {
    kModuleCount = 9,
    kLoadFailed = 55,  // LoadAllSimpleInstance: a row failed, or there is no plug-in centre
};

// The interface tables of the program, in the order of the module table, plus the main window.
struct HostModules {
    const PluginCenterInterface* center = nullptr;
    const DeviceCommandInterface* command = nullptr;
    const HostUiInterface* ui = nullptr;
    const DeviceListInterface* devices = nullptr;
    const PluginManagerInterface* plugin_manager = nullptr;
    const ImageInterface* image = nullptr;
    const FexTransportInterface* transport = nullptr;
    const AdbInterface* adb = nullptr;
    const StatisticInterface* statistic = nullptr;
    const LanguageInterface* language = nullptr;
    HWND main_window = nullptr;  // set by the main window's initialisation
};

// The one set of pointers of the process.
HostModules& Modules();
// The log table of the program; every log line passes the address of this variable.
const LogInterface*& MainLog();

// Fills the nine rows of the module table (zeroed, texts copied in) in loading order.
void BuildModuleTable(PluginTableRow rows[kModuleCount]);

// Loads "Bollard.dll" from the program directory and answers its table, or NULL (with a debug line).
const PluginCenterInterface* LoadPluginCenter();

// Loads the nine rows in order and, only when all are loaded, fetches every table by GUID.
// 0 on success, kLoadFailed when a row (or the plug-in centre) fails; `failed_module`, when given,
// receives the module file name of the failed row ("Bollard.dll" for a missing plug-in centre).
int LoadAllSimpleInstance(std::string* failed_module = nullptr);

// True when the plug-in centre and all nine tables are present.
bool AllModulesPresent();
// The module file name of the first row whose table is missing, or "" when none is.
std::string FirstMissingModule();

// Loads the log module "Gimlet" from the program directory and names the component; without it
// the program writes no log lines.
void LoadLogModule();

// One line to the debugger output: formatted (at most 4089 characters), trailing white space
// removed, CR LF appended. Answers the formatted length, or -1 when the text was cut.
int DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vardodebug
