// HostUiInterface: the slots. The marshalled ones pack their arguments into a record on the stack
// and send it to the main window, which hands it back to ForwardCustomMessage on the UI thread.
#include "view_library.h"

namespace vd::resource {

using namespace DuiLib;

namespace {

// No C++ exception leaves a slot.
template <typename F, typename R>
R Guard(F&& f, R failure) {
    try {
        return f();
    } catch (...) {
        return failure;
    }
}

// Sends one marshalled call; -1 when there is no window yet or nobody handled the message.
intptr_t SendToUi(UINT message, WPARAM wParam) {
    HWND window = Library().Window();
    if (!window) return -1;
    intptr_t result = -1;
    SendMessage(window, message, wParam, reinterpret_cast<LPARAM>(&result));
    return result;
}

template <typename T>
T* AsPointer(intptr_t result) {
    return result == -1 ? nullptr : reinterpret_cast<T*>(result);
}

int InitViews(VdUiPaintManager* pm) {
    return Guard([&] { return Library().InitViews(pm); }, -1);
}

int ForwardNotify(VdUiNotify* notification) {
    return Guard([&] { return Library().Manager().RelayNotify(notification), 0; }, 0);
}

int Relay(int kind, UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    BOOL unused = FALSE;  // callbacks may always write the flag
    return Guard(
        [&] {
            return Library().Manager().RelayMessage(kind, message, wParam, lParam,
                                                    handled ? handled : &unused),
                   0;
        },
        0);
}

int ForwardMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    return Relay(VD_CALLBACK_MESSAGE, message, wParam, lParam, handled);
}

int ForwardCustomMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    return Relay(VD_CALLBACK_CUSTOM_MESSAGE, message, wParam, lParam, handled);
}

int RegisterNotifyCallback(NotifyCallback callback, void* user) {
    return Guard([&] { return Library().Manager().AddNotifyCallback(callback, user), 0; }, 0);
}

int RegisterMessageCallback(MessageCallback callback, void* user) {
    return Guard(
        [&] { return Library().Manager().AddMessageCallback(VD_CALLBACK_MESSAGE, callback, user), 0; }, 0);
}

int RegisterCustomMessageCallback(CustomMessageCallback callback, void* user) {
    return Guard(
        [&] { return Library().Manager().AddMessageCallback(VD_CALLBACK_CUSTOM_MESSAGE, callback, user), 0; },
        0);
}

int ReservedSlot() {
    return -2;
}

int AppendTab(const char* workspace, const char* type, const char* name, const char* shown,
              const char* skin) {
    if (!workspace || !name) return -1;
    VdResAppendTabRecord record{workspace, type, name, shown, skin};
    return Guard(
        [&] { return static_cast<int>(SendToUi(UM_RES_APPEND_TAB, reinterpret_cast<WPARAM>(&record))); }, -1);
}

int AddWorkspace(const char* name) {
    if (!name) return -1;
    VdResAddWorkspaceRecord record{name};
    return Guard(
        [&] { return static_cast<int>(SendToUi(UM_RES_ADD_WORKSPACE, reinterpret_cast<WPARAM>(&record))); },
        -1);
}

VdUiPaintManager* GetPaintManager() {
    return Library().PaintManager();
}

VdUiControl* FindRes(int type, VdUiControl* container, const char* name) {
    VdResFindRecord record{type, container, name};
    return Guard(
        [&] { return AsPointer<CControlUI>(SendToUi(UM_RES_FIND_RES, reinterpret_cast<WPARAM>(&record))); },
        static_cast<CControlUI*>(nullptr));
}

int SetResText(VdUiControl* target, const void* data, int length, int append, int reserved) {
    if (!target || length < 0 || (!data && length > 0)) return -1;
    VdResSetTextRecord record{target, data, length, append, reserved};
    return Guard(
        [&] { return static_cast<int>(SendToUi(UM_RES_SET_TEXT, reinterpret_cast<WPARAM>(&record))); }, -1);
}

int AppendRousorceTab(int type, const char* name, const char* shown, const char* skin) {
    if (!name) return -1;
    VdResAppendResourceTabRecord record{type, name, shown, skin};
    return Guard(
        [&] {
            return static_cast<int>(SendToUi(UM_RES_APPEND_RESOURCE_TAB, reinterpret_cast<WPARAM>(&record)));
        },
        -1);
}

VdUiContainer* GetPropertyLayout(int clear) {
    return Guard(
        [&] {
            return AsPointer<CContainerUI>(
                SendToUi(UM_RES_GET_PROPERTY_LAYOUT, static_cast<WPARAM>(clear != 0)));
        },
        static_cast<CContainerUI*>(nullptr));
}

// Runs on the caller's thread when that is the UI thread (or before InitViews), else on the UI
// thread through `message`.
template <typename Direct>
intptr_t OnUi(UINT message, WPARAM record, Direct direct) {
    if (Library().OnUiThread() || !Library().Window()) return direct();
    return SendToUi(message, record);
}

VdUiControl* FindLayout(int type, VdUiControl* container, const char* name) {
    VdResFindRecord record{type, container, name};
    return Guard(
        [&] {
            return AsPointer<CControlUI>(OnUi(UM_RES_FIND_LAYOUT, reinterpret_cast<WPARAM>(&record), [&] {
                return reinterpret_cast<intptr_t>(Library().FindLayout(type, container, name));
            }));
        },
        static_cast<CControlUI*>(nullptr));
}

int GetResText(VdUiControl* target, char* destination, int size) {
    if (!target || !destination || size < 1) return -1;
    VdResGetTextRecord record{target, destination, size};
    return Guard(
        [&] {
            return static_cast<int>(OnUi(UM_RES_GET_TEXT, reinterpret_cast<WPARAM>(&record), [&] {
                return static_cast<intptr_t>(Library().GetResText(target, destination, size));
            }));
        },
        -1);
}

int AppendPropertyItem(const char* valueName, const char* label, const char* value, const char* skin) {
    VdResAppendPropertyItemRecord record{valueName, label, value, skin};
    return Guard(
        [&] {
            return static_cast<int>(SendToUi(UM_RES_APPEND_PROPERTY_ITEM, reinterpret_cast<WPARAM>(&record)));
        },
        -1);
}

const HostUiInterface kTable = {
    InitViews,
    ForwardNotify,
    ForwardMessage,
    ForwardCustomMessage,
    RegisterNotifyCallback,
    RegisterMessageCallback,
    RegisterCustomMessageCallback,
    ReservedSlot,
    ReservedSlot,
    ReservedSlot,
    ReservedSlot,
    AppendTab,
    AddWorkspace,
    GetPaintManager,
    FindRes,
    SetResText,
    AppendRousorceTab,
    GetPropertyLayout,
    FindLayout,
    GetResText,
    AppendPropertyItem,
};

}  // namespace

const HostUiInterface* HostUiTable() {
    return &kTable;
}

}  // namespace vd::resource
