#pragma once
// An in-process FexTransportInterface over simulated devices (vd::sim::Device), for unit tests of the
// sessions: the same framing as the real transport (a FEL request is the 16-byte request, its data
// phase and a 13-byte status block the transport checks), handles that are checked ids, and a close
// that ends a transfer pending on the handle.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sim/device.h>
#include <vd/transport.h>

namespace vd::command::test {

class SimTransport {
  public:
    SimTransport();  // becomes the transport behind table()
    ~SimTransport();

    void addDevice(const std::string& path, vd::sim::Device& device);
    const FexTransportInterface* table() const;
    int openHandles() const;
    int opens() const { return opens_.load(); }
    // Every verify reply from now on carries this signature instead of the device's.
    void setVerifyMagic(const std::string& magic);
    std::string verifyMagic() const;
    // The order of transport calls: "open", "fel+<command>" when a FEL request starts and
    // "fel-<command>" when it has ended, numbered from 0.
    std::vector<std::string> events() const;
    void note(const std::string& event);

    // Used by the table's functions.
    struct Handle {
        vd::sim::Device* device = nullptr;
        uint32_t connection = 0;
        std::atomic<bool> closed{false};
    };
    int open(FexHandle* handle, const char* path);
    int close(FexHandle* handle);
    std::shared_ptr<Handle> find(FexHandle handle) const;

  private:
    mutable std::mutex mutex_;
    std::map<std::string, vd::sim::Device*> devices_;       // guarded by mutex_
    std::map<uintptr_t, std::shared_ptr<Handle>> handles_;  // guarded by mutex_
    uintptr_t nextHandle_ = 1;                              // guarded by mutex_
    std::atomic<int> opens_{0};
    std::string verifyMagic_;          // guarded by mutex_
    std::vector<std::string> events_;  // guarded by mutex_
};

}  // namespace vd::command::test
