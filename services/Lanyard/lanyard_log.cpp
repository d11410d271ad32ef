#include "lanyard_log.h"

#include <mutex>

#include "common/log_module.h"

namespace lanyard {

const LogInterface*& LanyardLog() {
    // Written once under the flag, then only read; the log module stays loaded for the process.
    static const LogInterface* log = nullptr;
    static std::once_flag once;
    std::call_once(once, [] { OpenLogModule(&log, "Lanyard"); });
    return log;
}

}  // namespace lanyard
