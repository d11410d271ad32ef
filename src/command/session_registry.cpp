#include "session_registry.h"

#include <mutex>
#include <unordered_map>

namespace vd::command {

namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<void*, std::shared_ptr<CSessionBase>> live;  // guarded by mutex
};

Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

void* registerSession(std::shared_ptr<CSessionBase> session) {
    void* handle = session.get();
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.mutex);
    r.live.emplace(handle, std::move(session));
    return handle;
}

std::shared_ptr<CSessionBase> findSession(void* handle) {
    if (handle == nullptr) return nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.mutex);
    auto it = r.live.find(handle);
    return it == r.live.end() ? nullptr : it->second;
}

std::shared_ptr<CSessionBase> unregisterSession(void* handle) {
    if (handle == nullptr) return nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.mutex);
    auto it = r.live.find(handle);
    if (it == r.live.end()) return nullptr;
    std::shared_ptr<CSessionBase> session = std::move(it->second);
    r.live.erase(it);
    return session;
}

}  // namespace vd::command
