#include "session_factory.h"

#include <inttypes.h>

#include "library_state.h"
#include "session_fes.h"

namespace vd::command {

std::shared_ptr<CSessionBase> createSession(int type) {
    std::shared_ptr<CSessionBase> session;
    const char* name = "";
    switch (type) {
        case kSessionFel:
            session = std::make_shared<CSessionFex>();
            name = "SESSION_TYPE_EFEX";
            break;
        case kSessionFes:
            session = std::make_shared<CSessionFes>();
            name = "SESSION_TYPE_EFES";
            break;
        case kSessionDram:
            session = std::make_shared<CSessionDram>();
            name = "SESSION_TYPE_DRAM";
            break;
        default:
            break;
    }
    VD_LOG(g_log, VD_LOG_INFO, "SessionFactory", "CSessionFactory::CreateSession",
           "create session addr:0x%08" PRIxPTR ", type:[%s]", reinterpret_cast<uintptr_t>(session.get()),
           name);
    return session;
}

}  // namespace vd::command
