// The combine selector: one slot per port, kept in bind.ini.
#include <strings.h>

#include <algorithm>

#include "bind_config.h"
#include "usb_select.h"

namespace vd::binder {

// Ties adb serials to slots that each stand for one USB port. An arrival takes a listed serial
// that no slot holds, looks up its port path and fills the slot of that port, or else claims a
// slot without a port and saves it to the ini file. A removal clears the serial but leaves the
// port, so a device on that port gets the same slot again. Slow work runs without the lock, which
// is why an arrival checks its choice a second time.
void CUSBSelectCombine::Init(int max, const AdbInterface* adb) {
    CUSBSelectBase::Init(max, adb);
    std::lock_guard lock(mutex_);
    slots_.assign(std::max(max, 0), DeviceItem{});
    for (int n = 0; n < (int)slots_.size(); ++n) {
        slots_[n].index = n;
        // Slots count from 0 in memory and from 1 in the ini file, so slots_[0] is read as slot 1.
        ReadCombineSlot(context_.ini_path, n + 1, &slots_[n]);
    }
}

void CUSBSelectCombine::Save(int index) {
    DeviceItem slot;
    {
        std::lock_guard lock(mutex_);
        if (index < 0 || index >= (int)slots_.size()) return;
        // The slot is copied under the lock so that the file can be written after its release.
        slot = slots_[index];
    }
    WriteCombineSlot(context_.ini_path, index + 1, slot);
}

int CUSBSelectCombine::Count() {
    std::lock_guard lock(mutex_);
    return (int)slots_.size();
}

DeviceItem* CUSBSelectCombine::GetItem(int index) {
    std::lock_guard lock(mutex_);
    // The caller uses the pointer after the lock is gone; it holds until Init fills the list
    // again, since nothing else resizes slots_.
    return index >= 0 && index < (int)slots_.size() ? &slots_[index] : nullptr;
}

bool CUSBSelectCombine::HoldsSerial(const std::string& serial) const {
    // An empty serial equals the deviceid of a slot without a device, so it counts as held while
    // there is such a slot.
    return std::any_of(slots_.begin(), slots_.end(),
                       [&](const DeviceItem& s) { return strcasecmp(s.deviceid, serial.c_str()) == 0; });
}

bool CUSBSelectCombine::GetPluginUsbPort(int* event, const char* name, DeviceItem* item) {
    Sleep(2000);
    {
        std::lock_guard lock(mutex_);
        if ((int)slots_.size() > max_) {
            *event = USB_EVENT_FULL;
            return false;
        }
    }
    std::vector<std::string> serials;
    if (!adb_ || !ListAdbSerials(&serials)) {
        *event = USB_EVENT_FAILED;
        return false;
    }
    for (const std::string& serial : serials) {
        {
            std::lock_guard lock(mutex_);
            // This early check spares held serials the port lookup, which has to run without the
            // lock.
            if (HoldsSerial(serial)) continue;
        }
        std::string path;
        bool found = context_.env->port_lookup && context_.env->port_lookup(serial.c_str(), &path);
        if (!found) {
            VD_LOG(log(), VD_LOG_ERROR, "USBSelectCombine", "CUSBSelectCombine::GetPluginUsbPort",
                   "failed to find device id[%s] in usb tree desc, port id=%s", serial.c_str(), path.c_str());
            continue;
        }
        int added_index = -1;
        {
            std::lock_guard lock(mutex_);
            if (HoldsSerial(serial)) continue;  // another arrival took it meanwhile
            // A slot that already has this port wins over a free one, and its old serial is
            // overwritten. With path "0#3#" and slot 2 on "0#3#", slot 2 is used even if slot 0
            // has no port.
            auto slot = std::find_if(slots_.begin(), slots_.end(), [&](const DeviceItem& s) {
                return strcasecmp(s.usb, path.c_str()) == 0;
            });
            if (slot != slots_.end()) {
                CopyField(slot->deviceid, serial.c_str());
                CopyField(slot->dbcc_name, name);
                *item = *slot;
            } else {
                slot = std::find_if(slots_.begin(), slots_.end(),
                                    [](const DeviceItem& s) { return s.usb[0] == 0; });
                // Without a matching or free slot this serial is passed over and the next one is
                // tried.
                if (slot == slots_.end()) continue;
                CopyField(slot->deviceid, serial.c_str());
                CopyField(slot->dbcc_name, name);
                CopyField(slot->usb, path.c_str());
                *item = *slot;
                added_index = slot->index;
            }
        }
        // A value of -1 means the port was known already, so the ini file needs no write.
        if (added_index < 0) {
            VD_LOG(log(), VD_LOG_INFO, "USBSelectCombine", "CUSBSelectCombine::GetPluginUsbPort",
                   "select usb item: index=%d, device id=%s, usb=%s", item->index, item->deviceid, item->usb);
        } else {
            // Save locks mutex_ itself, so it must stay outside the locked block above.
            Save(added_index);
            VD_LOG(log(), VD_LOG_INFO, "USBSelectCombine", "CUSBSelectCombine::GetPluginUsbPort",
                   "add usb item: index=%d(+1), device id=%s, usb=%s", item->index, item->deviceid,
                   item->usb);
        }
        return true;
    }
    return false;
}

bool CUSBSelectCombine::GetPlugoutUsbPort(int* /*event*/, const char* /*name*/, DeviceItem* item) {
    std::vector<std::string> serials;
    // A failed list must not pass for an empty one, or the first occupied slot would be taken as
    // unplugged.
    if (!ListAdbSerials(&serials)) return false;
    std::lock_guard lock(mutex_);
    for (DeviceItem& slot : slots_) {
        if (slot.deviceid[0] == 0) continue;
        bool listed = std::any_of(serials.begin(), serials.end(), [&](const std::string& s) {
            return strcasecmp(s.c_str(), slot.deviceid) == 0;
        });
        if (listed) continue;
        // The copy comes before the clearing, so the caller still gets the serial that left. One
        // call clears one slot: with A, B and C held and A and C listed, it is the slot of B.
        last_removed_ = slot;
        slot.deviceid[0] = '\0';  // the slot keeps its port and COM text
        *item = last_removed_;
        return true;
    }
    return false;
}

}  // namespace vd::binder
