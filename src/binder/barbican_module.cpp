// Barbican: the device enumeration of the binder as a library of its own.
#include "binder.h"
#include "vd/export.h"

namespace {

int EnumUsbInterfaces(int a, int b, DeviceList* list) {
    try {
        return vd::binder::EnumUsbInterfaces(a, b, list);
    } catch (...) {
        return -1;
    }
}

const DeviceEnumInterface kTable = {EnumUsbInterfaces};

}  // namespace

VD_EXPORT const DeviceEnumInterface* GetInterface(const void* /*unused*/) {
    return &kTable;
}
