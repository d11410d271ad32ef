// The main window's device controls: device lists, connecting and disconnecting, the device state
// shown, device arrival and removal, and the busy state of the plug-ins.
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <thread>

#include "language_text.h"
#include "main_messages.h"
#include "main_window.h"
#include "module_table.h"
#include "platform/device_discovery.h"
#include "platform/win_dialogs.h"

namespace vardodebug {

using namespace DuiLib;

namespace {

const char kSource[] = "main_window_device.cpp";

enum : DWORD {
    kColourOnline = 0xFF00FF00,
    kColourOffline = 0xFFFFFFFF,
};

// The text of a fixed-width field, never past its width.
std::string FieldText(const char* field, size_t width) {
    return std::string(field, strnlen(field, width));
}

// Copies `text` into a fixed-width field; false (field left empty) when it does not fit.
bool CopyToField(char* field, size_t width, const std::string& text) {
    if (text.size() >= width || text.find('\0') != std::string::npos) return false;
    memcpy(field, text.c_str(), text.size() + 1);
    return true;
}

// What the connect worker needs, taken on the UI thread at the click.
struct ConnectRequest {
    HWND window;
    bool connected;
    int targetType;
    std::string shownDevice;
    std::shared_ptr<ConnectChannel> channel;
};

void Report(const ConnectRequest& request, const std::string& device, WPARAM success, DeviceStatus* status) {
    {
        std::lock_guard<std::mutex> guard(request.channel->lock);
        request.channel->name = device;
    }
    ::SendMessage(request.window, UM_CONNECT_DEVICE, success, reinterpret_cast<LPARAM>(status));
}

// The connect worker: checks the device and reports to the window; never touches the window object.
void ConnectThread(ConnectRequest request) {
    if (request.connected) {
        ::SendMessage(request.window, UM_DISCONNECT_DEVICE, 1, 0);
        return;
    }
    if (request.targetType == kTargetFex) {
        DeviceStatus status{};
        DeviceList list{};
        int count = Modules().devices->EnumUsbInterfaces(0, 0, &list);
        if (count < 0) {
            Report(request, request.shownDevice, 0, &status);
            return;
        }
        if (count == 0) {
            ::MessageBox(nullptr, LanguageString(kTextNoFexDevice), "ERROR", MB_OK | MB_ICONERROR);
            return;
        }
        if (count > 1) {
            ::MessageBox(nullptr, LanguageString(kTextSeveralFexDevices), "错误", MB_OK | MB_ICONERROR);
            return;
        }
        std::string device = FieldText(list.names[0], sizeof list.names[0]);
        int rc = Modules().command->GetDeviceStatus(device.c_str(), &status);
        Report(request, device, rc == 0 ? 1 : 0, &status);
        return;
    }
    if (request.targetType == kTargetAdb) {
        // Nothing is asked of an adb device; without one chosen there is nothing to connect.
        Report(request, request.shownDevice, request.shownDevice.empty() ? 0 : 1, nullptr);
    }
}

}  // namespace

std::vector<std::string> CVardoMainWnd::EnumDevices(int targetType) {
    std::vector<std::string> names;
    const HostModules& m = Modules();
    if (targetType == kTargetAdb && m.adb) {
        AdbDeviceList list{};
        m.adb->ListAdbDevices(&list);
        int count = std::min<int>(std::max<int>(list.count, 0), VD_ADB_LIST_MAX);
        for (int i = 0; i < count; ++i)
            if (list.entries[i].state == VD_ADB_STATE_READY)
                names.push_back(FieldText(list.entries[i].serial, sizeof list.entries[i].serial));
    } else if (targetType == kTargetFex && m.devices) {
        DeviceList list{};
        m.devices->EnumUsbInterfaces(0, 0, &list);
        int count = std::min<int>(std::max<int>(list.count, 0), VD_DEVICE_LIST_MAX);
        for (int i = 0; i < count; ++i) names.push_back(FieldText(list.names[i], sizeof list.names[i]));
    }
    return names;
}

void CVardoMainWnd::SetTargetTypeFromSelection() {
    int index = m_targetTypeCombo->GetCurSel();
    CControlUI* item = m_targetTypeCombo->GetItemAt(index);
    std::string name = item ? std::string(item->GetName()) : "";
    if (StrEqNoCase(name.c_str(), "combo_connect_target_type_adb"))
        m_targetType = kTargetAdb;
    else if (StrEqNoCase(name.c_str(), "combo_connect_target_type_fex"))
        m_targetType = kTargetFex;
    else
        m_targetType = kTargetNone;
}

void CVardoMainWnd::RefreshDeviceList() {
    if (!m_targetTypeCombo || !m_deviceCombo) return;
    int index = m_targetTypeCombo->GetCurSel();
    if (index < 0 || index >= m_targetTypeCombo->GetCount()) {
        m_deviceCombo->RemoveAll();
        return;
    }
    SetTargetTypeFromSelection();
    std::vector<std::string> names = EnumDevices(m_targetType);
    m_deviceCombo->RemoveAll();
    if (names.size() > 1) {
        // Several devices of the type: say so and offer none, so that none is connected by mistake.
        ::MessageBox(nullptr, LanguageString(kTextSeveralDevicesListed), "error", MB_OK | MB_ICONERROR);
        return;
    }
    for (const std::string& name : names) {
        auto* item = new CListLabelElementUI;
        item->SetText(name.c_str());
        if (!m_deviceCombo->Add(item)) delete item;
    }
    if (names.empty() && m_connected) ::SendMessage(m_hWnd, UM_DISCONNECT_DEVICE, 0, 0);
    if (m_deviceCombo->GetCount() > 0) m_deviceCombo->SelectItem(0, false, true);
}

bool CVardoMainWnd::OnTargetTypeSelect(void* param) {
    auto* msg = static_cast<TNotifyUI*>(param);
    if (msg->sType == DUI_MSGTYPE_ITEMSELECT) RefreshDeviceList();
    return true;
}

bool CVardoMainWnd::OnConnectClick(void* param) {
    auto* msg = static_cast<TNotifyUI*>(param);
    if (!StrEqNoCase(msg->sType.c_str(), DUI_MSGTYPE_CLICK)) return true;
    ConnectRequest request{m_hWnd, m_connected != 0, m_targetType,
                           m_deviceCombo ? std::string(m_deviceCombo->GetText()) : "", m_connectChannel};
    std::thread(ConnectThread, std::move(request)).detach();
    return true;
}

void CVardoMainWnd::OnConnectDevice(WPARAM wParam, LPARAM lParam) {
    if (wParam == 0) {
        ::MessageBox(nullptr, LanguageString(kTextConnectFailed), "WARNING", MB_OK | MB_ICONWARNING);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_connectChannel->lock);
        m_deviceName = m_connectChannel->name;
    }
    DeviceItem item{};
    int event = USB_EVENT_PLUGIN;
    bool fits = true;
    if (m_targetType == kTargetFex) {
        fits = CopyToField(item.dbcc_name, sizeof item.dbcc_name, m_deviceName);
        auto* status = reinterpret_cast<const DeviceStatus*>(lParam);
        if (status) item.iHardwareID = status->iHardwareID;
        event = status && status->mode == VD_DEVICE_MODE_FES ? USB_EVENT_PLUGIN_FES : USB_EVENT_PLUGIN_FEL;
    } else if (m_targetType == kTargetAdb) {
        fits = CopyToField(item.deviceid, sizeof item.deviceid, m_deviceName);
    }
    if (!fits) {
        // A name that does not fit the device record cannot be announced to the plug-ins.
        ::MessageBox(nullptr, LanguageString(kTextConnectFailed), "WARNING", MB_OK | MB_ICONWARNING);
        return;
    }
    Modules().devices->NotifyEvent(event, &item);
}

void CVardoMainWnd::OnDisconnectDevice() {
    DeviceItem item{};
    CopyToField(item.deviceid, sizeof item.deviceid, m_deviceName);
    Modules().devices->NotifyEvent(USB_EVENT_PLUGOUT, &item);
}

int CVardoMainWnd::DoUsbCallback(int event, DeviceItem* item) {
    UpdateDeviceStatus(event);
    if (!item) return 0;
    const char* function = "CVardoMainWnd::DoUsbCallback";
    std::string com = FieldText(item->com, sizeof item->com);
    std::string dbcc = FieldText(item->dbcc_name, sizeof item->dbcc_name);
    std::string id = FieldText(item->deviceid, sizeof item->deviceid);
    switch (event) {
        case USB_EVENT_PLUGIN:
            VD_LOG(MainLog(), VD_LOG_INFO, kSource, function,
                   "usb EVENT ,event=USB_EVENT_PLUGIN, index=%d, com=%s, dbcc_name=%s, deviceid=%s",
                   item->index, com.c_str(), dbcc.c_str(), id.c_str());
            m_deviceName = id;
            break;
        case USB_EVENT_PLUGOUT:
            VD_LOG(MainLog(), VD_LOG_INFO, kSource, function,
                   "usb EVENT ,event=USB_EVENT_PLUGOUT, index=%d, com=%s, dbcc_name=%s, deviceid=%s",
                   item->index, com.c_str(), dbcc.c_str(), id.c_str());
            m_deviceName.clear();
            break;
        case USB_EVENT_PLUGIN_FEL:
            VD_LOG(MainLog(), VD_LOG_INFO, kSource, function,
                   "usb EVENT ,event=USB_EVENT_PLUGIN, index=%d, com=%s, dbcc_name=%s, deviceid=%s",
                   item->index, com.c_str(), dbcc.c_str(), id.c_str());
            m_deviceName = dbcc;
            break;
        case USB_EVENT_PLUGIN_FES:
            m_deviceName = dbcc;
            break;
        default:
            break;
    }
    return 0;
}

void CVardoMainWnd::UpdateDeviceStatus(int event) {
    const char* status = nullptr;
    DWORD colour = 0;
    bool connected = false;
    switch (event) {
        case USB_EVENT_PLUGIN:
            status = "ADB Online", colour = kColourOnline, connected = true;
            break;
        case USB_EVENT_PLUGIN_FEL:
        case USB_EVENT_PLUGIN_FES:
            status = "FEX Online", colour = kColourOnline, connected = true;
            break;
        case USB_EVENT_PLUGOUT:
            status = "Offline", colour = kColourOffline, connected = false;
            break;
        default:
            return;  // events 3 and 4 change nothing here
    }
    if (m_statusLabel) {
        m_statusLabel->SetText(status);
        m_statusLabel->SetTextColor(colour);
    }
    if (m_targetTypeCombo) m_targetTypeCombo->SetEnabled(!connected);
    if (m_deviceCombo) {
        m_deviceCombo->SetEnabled(!connected);
        if (!connected) m_deviceCombo->RemoveAll();
    }
    if (m_connectButton)
        m_connectButton->SetText(LanguageString(connected ? kTextDisconnectButton : kTextConnectButtonAgain));
    m_connected = connected ? 1 : 0;
}

// Which removal ends the connection: the connected FEX device's own interface (names compared
// without case); for an adb device, whose serial no interface path carries, any adb interface.
bool CVardoMainWnd::RemovalEndsConnection(const void* record) const {
    const auto* broadcast = static_cast<const DEV_BROADCAST_DEVICEINTERFACE*>(record);
    if (broadcast->dbcc_size < sizeof(DEV_BROADCAST_DEVICEINTERFACE)) return false;
    if (m_targetType == kTargetAdb) return broadcast->dbcc_classguid == VD_GUID_ADB_INTERFACE_CLASS;
    std::string removed = FieldText(broadcast->dbcc_name, sizeof broadcast->dbcc_name);
    return strcasecmp(removed.c_str(), m_deviceName.c_str()) == 0;
}

LRESULT CVardoMainWnd::OnDeviceChange(WPARAM wParam, LPARAM lParam, bool* stop) {
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
    if (!header || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE) {
        *stop = true;
        return 0;
    }
    if (wParam == DBT_DEVICEARRIVAL) {
        RefreshDeviceList();
    } else if (wParam == DBT_DEVICEREMOVECOMPLETE) {
        if (!m_connected)
            RefreshDeviceList();
        else if (!Busy() && RemovalEndsConnection(header))
            ::SendMessage(m_hWnd, UM_DISCONNECT_DEVICE, 0, 0);
    }
    return 0;
}

void CVardoMainWnd::EnableDeviceControls(bool enable) {
    if (m_connectButton) m_connectButton->SetEnabled(enable);
    if (m_deviceCombo) m_deviceCombo->SetEnabled(enable);
    if (m_targetTypeCombo) m_targetTypeCombo->SetEnabled(enable);
    if (m_firmwareButton) m_firmwareButton->SetEnabled(enable);
}

void CVardoMainWnd::OnBusyState(WPARAM wParam, LPARAM lParam) {
    const char* text = reinterpret_cast<const char*>(lParam);
    std::string name = text ? std::string(text, strnlen(text, 1024)) : "";
    if (wParam)
        m_busyPlugins.insert(name);
    else
        m_busyPlugins.erase(name);
    EnableDeviceControls(!Busy());
    if (!wParam && !Busy()) RefreshDeviceList();
}

}  // namespace vardodebug
