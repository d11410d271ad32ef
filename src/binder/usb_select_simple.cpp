// The simple selector, the selector base and the selector factory.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "bind_config.h"
#include "usb_select.h"

namespace vd::binder {

namespace {
// Holds the adb listing that the selectors share, the simple selector and the factory. With adb,
// the simple selector works by serials: an arrival binds a listed one that is still unbound, and a
// removal drops an item whose serial has left the list. Without adb, both go by the device name
// alone.
bool ListedNoCase(const std::vector<std::string>& serials, const char* serial) {
    return std::any_of(serials.begin(), serials.end(),
                       [serial](const std::string& s) { return strcasecmp(s.c_str(), serial) == 0; });
}
}  // namespace

bool CUSBSelectBase::ListAdbSerials(std::vector<std::string>* serials) const {
    // Cleared first, so a failed call leaves an empty list and no old serials.
    serials->clear();
    if (!adb_ || !adb_->ListAdbDevices) return false;
    auto list = std::make_unique<AdbDeviceList>();
    memset(list.get(), 0, sizeof *list);
    if (adb_->ListAdbDevices(list.get()) != 0) return false;
    // The clamp keeps the loop inside the entries array; a count of -1 gives 0.
    int count = std::clamp<int>(list->count, 0, VD_ADB_LIST_MAX);
    for (int i = 0; i < count; ++i) {
        char serial[sizeof list->entries[i].serial];
        CopyField(serial, list->entries[i].serial);
        serials->emplace_back(serial);
    }
    return true;
}

bool CUSBSelectSimple::GetPluginUsbPort(int* event, const char* name, DeviceItem* item) {
    {
        std::lock_guard lock(mutex_);
        if ((int)items_.size() > max_) {
            *event = USB_EVENT_FULL;
            return false;
        }
        // With no adb there is no serial to wait for, so the item is added at once with an empty
        // deviceid.
        if (!adb_) {
            DeviceItem added{};
            added.index = (int)items_.size();
            CopyField(added.dbcc_name, name);
            items_.push_back(added);
            *event = USB_EVENT_PLUGIN;
            *item = added;
            return true;
        }
    }
    // The lock is free during the pause and the adb call, so other arrivals and removals can go on
    // meanwhile.
    Sleep(2000);
    std::vector<std::string> serials;
    if (!ListAdbSerials(&serials)) return false;
    std::lock_guard lock(mutex_);
    // Overlapping arrivals commit one at a time: the limit and the serials are checked again here.
    if ((int)items_.size() > max_) {
        *event = USB_EVENT_FULL;
        return false;
    }
    // One arrival binds one serial: if A is held and the list is A, B, then A is skipped and B is
    // bound.
    for (const std::string& serial : serials) {
        bool held = std::any_of(items_.begin(), items_.end(), [&](const DeviceItem& it) {
            return strcasecmp(it.deviceid, serial.c_str()) == 0;
        });
        if (held) continue;
        DeviceItem added{};
        added.index = (int)items_.size();
        CopyField(added.dbcc_name, name);
        CopyField(added.deviceid, serial.c_str());
        items_.push_back(added);
        *event = USB_EVENT_PLUGIN;
        *item = added;
        return true;
    }
    // Each listed serial is held already, or none is listed; *event is left as it was.
    return false;
}

bool CUSBSelectSimple::GetPlugoutUsbPort(int* /*event*/, const char* name, DeviceItem* item) {
    std::vector<std::string> serials;
    // Going on after a failed list would leave serials empty, and the first item would wrongly
    // count as gone.
    if (adb_ && !ListAdbSerials(&serials)) {
        VD_LOG(log(), VD_LOG_INFO, "USBSelectSimple", "CUSBSelectSimple::GetPlugoutUsbPort",
               "adb devices find not deivce!!");
        return false;
    }
    std::lock_guard lock(mutex_);
    auto gone = std::find_if(items_.begin(), items_.end(), [&](const DeviceItem& it) {
        // With adb the name plays no part: for items A and B and a list with only B, A is removed.
        // An empty list matches the first item.
        if (adb_) return serials.empty() || !ListedNoCase(serials, it.deviceid);
        return strcasecmp(it.dbcc_name, name) == 0;
    });
    if (gone == items_.end()) return false;
    // Copied before erase, which invalidates the iterator.
    last_removed_ = *gone;
    items_.erase(gone);
    *item = last_removed_;
    return true;
}

std::unique_ptr<CUSBSelectBase> MakeSelector(int mode, SelectorContext context) {
    switch (mode) {
        case kModeCombine:
            return std::make_unique<CUSBSelectCombine>(std::move(context));
        case kModeMulti:
            return std::make_unique<CUSBSelectMulti>(std::move(context));
        // Any other mode value falls back to the simple selector. Init has to follow in every
        // case, since until then the limit is 1 and adb is null.
        default:
            return std::make_unique<CUSBSelectSimple>(std::move(context));
    }
}

}  // namespace vd::binder
