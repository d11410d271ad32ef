#include "lanyard_log.h"

#include <mutex>

#include "platform/module.h"

namespace lanyard {

const LogInterface*& LanyardLog() {
    // Written once under the flag, then only read; the log module stays loaded for the process.
    static const LogInterface* log = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        void* module = vd_module_load("Gimlet.dll");
        auto get =
            module ? reinterpret_cast<LogGetInterfaceFn>(vd_module_symbol(module, "GetInterface")) : nullptr;
        const LogInterface* table = get ? get(nullptr) : nullptr;
        if (table && table->InitLog) {
            log = table;
            table->InitLog(&log, "Lanyard", nullptr);
        }
    });
    return log;
}

}  // namespace lanyard
