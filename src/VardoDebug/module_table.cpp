// The module table, the plug-in centre and the log module.
#include "module_table.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "platform/debug_output.h"
#include "platform/module.h"

namespace vardodebug {

namespace {

struct ModuleRow {
    const char* guid;  // sent with exactly this letter case
    const char* module;
};

// The loading order is the order of start-up: the command library first, the language module last.
const ModuleRow kModuleRows[kModuleCount] = {
    {"BAC8ADEF-796F-473E-851E-03DF5CEC19A6", "VardoCommand.dll"},
    {"A58245A1-74AC-4277-B7CA-45018F81020C", "VardoResource.dll"},
    {"4B9F32C2-5F62-42d4-8A20-E7463F008BC7", "pintle.dll"},
    {"46AA39FC-7CAA-44AE-BD81-FBE4A4683B02", "VardoPluginManager.dll"},
    {"571a0639-251e-445f-8a71-05b7ee2758c5", "Mortise64.dll"},
    {"f3e88841-bb99-42a0-aff4-385e1f5c8f3a", "Tambour.dll"},
    {"8C6B9EBF-2B1B-4180-A198-47D644F0F985", "Lanyard.dll"},
    {"CFBC0DBC-C46B-4081-BE42-069DD706B31E", "statistic.dll"},
    {"0047670F-EA5B-46CD-83EF-202D7528D541", "Quoin.dll"},
};

// Where the answer of row i is kept.
void StoreTable(HostModules& m, int row, void* table) {
    switch (row) {
        case 0:
            m.command = static_cast<const DeviceCommandInterface*>(table);
            break;
        case 1:
            m.ui = static_cast<const HostUiInterface*>(table);
            break;
        case 2:
            m.devices = static_cast<const DeviceListInterface*>(table);
            break;
        case 3:
            m.plugin_manager = static_cast<const PluginManagerInterface*>(table);
            break;
        case 4:
            m.image = static_cast<const ImageInterface*>(table);
            break;
        case 5:
            m.transport = static_cast<const FexTransportInterface*>(table);
            break;
        case 6:
            m.adb = static_cast<const AdbInterface*>(table);
            break;
        case 7:
            m.statistic = static_cast<const StatisticInterface*>(table);
            break;
        case 8:
            m.language = static_cast<const LanguageInterface*>(table);
            break;
        default:
            break;
    }
}

const void* TableOf(const HostModules& m, int row) {
    const void* tables[kModuleCount] = {m.command,   m.ui,  m.devices,   m.plugin_manager, m.image,
                                        m.transport, m.adb, m.statistic, m.language};
    return row >= 0 && row < kModuleCount ? tables[row] : nullptr;
}

void CopyField(char* field, size_t size, const char* text) {
    snprintf(field, size, "%s", text);
}

}  // namespace

HostModules& Modules() {
    static HostModules modules;
    return modules;
}

const LogInterface*& MainLog() {
    static const LogInterface* log = nullptr;
    return log;
}

void BuildModuleTable(PluginTableRow rows[kModuleCount]) {
    for (int i = 0; i < kModuleCount; ++i) {
        memset(&rows[i], 0, sizeof rows[i]);
        CopyField(rows[i].guid, sizeof rows[i].guid, kModuleRows[i].guid);
        CopyField(rows[i].module, sizeof rows[i].module, kModuleRows[i].module);
    }
}

const PluginCenterInterface* LoadPluginCenter() {
    void* module = vd_module_load("Bollard.dll");
    auto get = module ? reinterpret_cast<GetPluginManFn>(vd_module_symbol(module, "GetPluginMan")) : nullptr;
    if (!get) {
        DebugPrint("LoadPluginCenter Error");
        return nullptr;
    }
    return get();
}

int LoadAllSimpleInstance(std::string* failed_module) {
    PluginTableRow rows[kModuleCount];
    BuildModuleTable(rows);
    HostModules& m = Modules();
    m.center = LoadPluginCenter();
    if (!m.center || !m.center->LoadPlugin || !m.center->QueryInterface) {
        if (failed_module) *failed_module = "Bollard.dll";
        return kLoadFailed;
    }
    for (const PluginTableRow& row : rows) {
        if (m.center->LoadPlugin(&row)) continue;
        VD_LOG(MainLog(), VD_LOG_FATAL, "module_table.cpp", "CSimpleInstance::LoadAllSimpleInstance",
               "Load plugin :\"%s\" failed!", row.module);
        if (failed_module) *failed_module = row.module;
        return kLoadFailed;  // no table is fetched, not even of the rows already loaded
    }
    for (int i = 0; i < kModuleCount; ++i) StoreTable(m, i, m.center->QueryInterface(rows[i].guid));
    return 0;
}

bool AllModulesPresent() {
    return Modules().center && FirstMissingModule().empty();
}

std::string FirstMissingModule() {
    const HostModules& m = Modules();
    for (int i = 0; i < kModuleCount; ++i)
        if (!TableOf(m, i)) return kModuleRows[i].module;
    return "";
}

void LoadLogModule() {
    void* module = vd_module_load((vd_program_dir() + "/Gimlet.dll").c_str());
    auto get =
        module ? reinterpret_cast<LogGetInterfaceFn>(vd_module_symbol(module, "GetInterface")) : nullptr;
    const LogInterface* table = get ? get(nullptr) : nullptr;
    MainLog() = table;
    if (table && table->InitLog) table->InitLog(&MainLog(), "vardodebug", nullptr);
}

int DebugPrint(const char* format, ...) {
    enum { kBufferSize = 4096, kMaxText = 4089 };
    char buffer[kBufferSize];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, kMaxText + 1, format, args);
    va_end(args);
    if (n < 0) return n;
    int result = n > kMaxText ? -1 : n;
    size_t length = strnlen(buffer, kMaxText);
    while (length > 0 && strchr(" \t\r\n\v\f", buffer[length - 1])) --length;
    memcpy(buffer + length, "\r\n", 3);
    vd_debug_output(buffer);
    return result;
}

}  // namespace vardodebug
