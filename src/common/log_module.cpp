/*
 * Loads the log module, asks its export for the interface table and stores that in the caller's
 * variable, which changes only if the table has an InitLog entry.
 */
#include "common/log_module.h"

#include "platform/module.h"

const LogInterface* FetchLogTable() {
    void* module = vd_module_load("Gimlet.dll");
    auto get =
        module ? reinterpret_cast<LogGetInterfaceFn>(vd_module_symbol(module, "GetInterface")) : nullptr;
    return get ? get(nullptr) : nullptr;
}

const LogInterface* OpenLogModule(const LogInterface** variable, const char* component) {
    const LogInterface* table = FetchLogTable();
    if (table && table->InitLog) {
        *variable = table;
        table->InitLog(variable, component, nullptr);
    }
    return *variable;
}
