// Pintle: the USB device binder module. One binder per process behind the static nine-slot table.
#include "binder.h"
#include "vd/export.h"

namespace {

// Puts one process-wide binder behind a static table of function pointers. The binder is built by
// the first slot call that needs it and is then shared by all later ones; the interface
// enumeration calls a free function instead. Each slot runs its call inside Guard, which turns an
// exception into that slot's failure value.
vd::binder::CBinder& Binder() {
    static vd::binder::CBinder binder(vd::binder::DefaultBinderEnv());  // the process's one binder
    return binder;
}

// No C++ exception leaves a slot.
template <typename F, typename R>
R Guard(F&& f, R failure) {
    // The binder is fetched inside the guarded call, so a throwing constructor is caught too, and
    // the next call tries to build it again.
    try {
        return f();
    } catch (...) {
        return failure;
    }
}

int InitBinder(void* window, const AdbInterface* adb, const FexTransportInterface* transport,
               BinderHostCallback callback) {
    return Guard([&] { return Binder().InitBinder(window, adb, transport, callback); }, 0);
}
int UninitBinder() {
    return Guard([] { return Binder().UninitBinder(); }, 0);
}
int AddHandler(DeviceEventHandler handler) {
    return Guard([&] { return Binder().AddHandler(handler); }, 0);
}
int HandleDeviceMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return Guard([&] { return Binder().HandleDeviceMessage(window, message, wParam, lParam); }, 0);
}
int GetItemCount() {
    return Guard([] { return Binder().GetItemCount(); }, 0);
}
DeviceItem* GetItem(int index) {
    // The cast makes R a DeviceItem*; a bare nullptr would deduce a type that the item pointer
    // cannot be converted to.
    return Guard([&] { return Binder().GetItem(index); }, static_cast<DeviceItem*>(nullptr));
}
void SaveItem(int index) {
    // Guard has to return a value, so the lambda of this void slot gives a dummy 0.
    Guard(
        [&] {
            Binder().SaveItem(index);
            return 0;
        },
        0);
}
int NotifyEvent(int event, DeviceItem* item) {
    return Guard([&] { return Binder().NotifyEvent(event, item); }, 0);
}
int EnumUsbInterfaces(int a, int b, DeviceList* list) {
    return Guard([&] { return vd::binder::EnumUsbInterfaces(a, b, list); }, -1);
}

// The entries are matched by position. UninitBinder and GetItemCount have the same signature, so
// swapping them would still compile.
const DeviceListInterface kTable = {InitBinder, UninitBinder, AddHandler,  HandleDeviceMessage, GetItemCount,
                                    GetItem,    SaveItem,     NotifyEvent, EnumUsbInterfaces};

}  // namespace

VD_EXPORT const DeviceListInterface* GetInterface(const void* /*unused*/) {
    return &kTable;
}
