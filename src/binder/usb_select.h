#pragma once
// Device selectors of the binder's own device-change path: each turns an arrival or a removal into
// the DeviceItem to broadcast (or none), by the mode of bind.ini.
//
// Locking: each selector's list is guarded by its own lock, which is never held across a sleep,
// an adb call, a tree walk, a stage query or a message box. A selector works out its answer
// outside the lock and commits it under the lock after checking that its choice still holds. The
// answer is a copy of the item, made under the lock.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "binder_env.h"
#include "vd/adb.h"
#include "vd/device_list.h"

namespace vd::binder {

// What every selector shares with the binder. All pointers outlive the selector.
struct SelectorContext {
    const BinderEnv* env = nullptr;
    const LogInterface** log = nullptr;  // the binder's log table variable
    const FexTransportInterface* transport = nullptr;
    std::string ini_path;
};

class CUSBSelectBase {
  public:
    explicit CUSBSelectBase(SelectorContext context) : context_(std::move(context)) {}
    virtual ~CUSBSelectBase() = default;
    CUSBSelectBase(const CUSBSelectBase&) = delete;
    CUSBSelectBase& operator=(const CUSBSelectBase&) = delete;

    virtual void Init(int max, const AdbInterface* adb) {
        max_ = max;
        adb_ = adb;
    }
    virtual void Save(int /*index*/) {}
    virtual int Count() { return 0; }
    // A pointer to the selector's own item (combine slots, which live as long as the selector).
    virtual DeviceItem* GetItem(int /*index*/) { return nullptr; }
    // Arrival / removal of `name`: true with *item set to the chosen item's copy; *event may change.
    virtual bool GetPluginUsbPort(int* event, const char* name, DeviceItem* item) = 0;
    virtual bool GetPlugoutUsbPort(int* event, const char* name, DeviceItem* item) = 0;

  protected:
    // The serials of an adb list (at most the first 32 entries); false when the list failed.
    bool ListAdbSerials(std::vector<std::string>* serials) const;
    void Sleep(uint32_t ms) const {
        if (context_.env->sleep_ms) context_.env->sleep_ms(ms);
    }
    const LogInterface*& log() const { return *context_.log; }

    SelectorContext context_;
    int max_ = 1;
    const AdbInterface* adb_ = nullptr;
};

// Simple mode: an arrival binds the first adb serial that no item holds yet.
class CUSBSelectSimple : public CUSBSelectBase {
  public:
    using CUSBSelectBase::CUSBSelectBase;
    bool GetPluginUsbPort(int* event, const char* name, DeviceItem* item) override;
    bool GetPlugoutUsbPort(int* event, const char* name, DeviceItem* item) override;

  private:
    std::mutex mutex_;  // guards items_ and last_removed_
    std::vector<DeviceItem> items_;
    DeviceItem last_removed_{};
};

// Combine mode: fixed port slots kept in bind.ini.
class CUSBSelectCombine : public CUSBSelectBase {
  public:
    using CUSBSelectBase::CUSBSelectBase;
    void Init(int max, const AdbInterface* adb) override;
    void Save(int index) override;
    int Count() override;
    DeviceItem* GetItem(int index) override;
    bool GetPluginUsbPort(int* event, const char* name, DeviceItem* item) override;
    bool GetPlugoutUsbPort(int* event, const char* name, DeviceItem* item) override;

  private:
    bool HoldsSerial(const std::string& serial) const;  // mutex_ held

    std::mutex mutex_;  // guards the contents of slots_ and last_removed_ (the vector never grows after Init)
    std::vector<DeviceItem> slots_;
    DeviceItem last_removed_{};
};

// FEL-stage selector: asks a USB-boot device which stage it runs.
class CUSBSelectFex : public CUSBSelectBase {
  public:
    using CUSBSelectBase::CUSBSelectBase;
    bool GetPluginUsbPort(int* event, const char* name, DeviceItem* item) override;
    bool GetPlugoutUsbPort(int* event, const char* name, DeviceItem* item) override;

  private:
    // Runs the stage query on a worker and waits up to five steps; false when it did not answer.
    bool QueryStage(const char* name, int* result, int* stage, uint32_t* hardware_id);

    std::mutex mutex_;  // guards items_ and last_removed_
    std::vector<DeviceItem> items_;
    DeviceItem last_removed_{};
};

// Multi mode: the simple selector first, then the FEL-stage one (removals the other way round).
class CUSBSelectMulti : public CUSBSelectBase {
  public:
    explicit CUSBSelectMulti(SelectorContext context);
    void Init(int max, const AdbInterface* adb) override;
    bool GetPluginUsbPort(int* event, const char* name, DeviceItem* item) override;
    bool GetPlugoutUsbPort(int* event, const char* name, DeviceItem* item) override;

  private:
    CUSBSelectSimple simple_;
    CUSBSelectFex fex_;
};

std::unique_ptr<CUSBSelectBase> MakeSelector(int mode, SelectorContext context);

}  // namespace vd::binder
