// The probe plug-in (see probe_plugin.h).
#include "probe_plugin.h"

#include <thread>

#include "platform/module.h"
#include "ui/kit.h"
#include "vd/device_list.h"
#include "vd/export.h"
#include "vd/host_ui.h"
#include "vd/plugin.h"

namespace {

const HostUiInterface* g_ui = nullptr;  // the host tables, kept for the life of the process
ProbeState g_state;

int OnDeviceEvent(const FexTransportInterface*, int event, DeviceItem* item) {
    g_state.events.push_back(event);
    g_state.event_hardware_ids.push_back(item ? item->iHardwareID : 0);
    g_state.event_names.push_back(
        item ? (event == USB_EVENT_PLUGIN || event == USB_EVENT_PLUGOUT ? item->deviceid : item->dbcc_name)
             : "");
    return 0;
}

int OnCustomMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL*, void*) {
    if (message != UM_BUSY_STATE) return 0;
    bool enabled = false;
    if (DuiLib::CPaintManagerUI* pm = g_ui->GetPaintManager())
        if (DuiLib::CControlUI* button = pm->FindControl("main_connect_button_device"))
            enabled = button->IsEnabled();
    g_state.busy_reports.push_back({wParam, lParam ? reinterpret_cast<const char*>(lParam) : "", enabled});
    return 0;
}

int Init(const HostUiInterface* ui, const DeviceCommandInterface*, const DeviceListInterface* devices,
         const ImageInterface*, const AdbInterface*) {
    g_ui = ui;
    ++g_state.init_calls;
    std::string skin = vd_this_module_dir() + "/probe_page.xml";
    g_state.resource_tab_index = ui->AppendRousorceTab(0, "probe_tab", "Probe", skin.c_str());
    ui->RegisterCustomMessageCallback(&OnCustomMessage, nullptr);
    devices->AddHandler(&OnDeviceEvent);
    return 0;
}

const PluginInterface kProbe = {Init, nullptr, nullptr, nullptr};

void MarshalWorker(std::thread::id uiThread) {
    ProbeMarshalResults& r = g_state.marshal;
    r.worker_thread = std::this_thread::get_id() != uiThread;
    r.add_workspace = g_ui->AddWorkspace("probe_workspace");
    r.append_tab = g_ui->AppendTab("probe_workspace", "TextTab", "probe_text", "Probe text", nullptr);
    r.find_workspace = g_ui->FindRes(VD_RES_WORKSPACE, nullptr, "probe_workspace");
    r.find_tab = g_ui->FindRes(0, static_cast<VdUiControl*>(r.find_workspace), "probe_text");
    r.set_text = g_ui->SetResText(static_cast<VdUiControl*>(r.find_tab), "probe says hello", 16, 0, 0);
    r.append_resource_tab = g_ui->AppendRousorceTab(0, "probe_tab_2", "Probe 2", nullptr);
    r.property_layout = g_ui->GetPropertyLayout(1);
    r.append_property_item = g_ui->AppendPropertyItem("probe_value", "Probe value", "42", nullptr);
    r.find_property_value = g_ui->FindRes(VD_RES_PROPERTY, nullptr, "probe_value");
    char text[64] = "";
    r.get_text = g_ui->GetResText(static_cast<VdUiControl*>(r.find_property_value), text, sizeof text);
    r.text = text;
    r.find_layout = g_ui->FindLayout(VD_RES_RESOURCE, nullptr, "probe_tab");
    g_state.marshal_done = true;
}

}  // namespace

VD_EXPORT const PluginInterface* GetInterface(const void*) {
    return &kProbe;
}

VD_EXPORT ProbeState* ProbeGetState() {
    return &g_state;
}

// Called on the UI thread; the worker's calls travel back to it by message.
VD_EXPORT void ProbeStartMarshal() {
    g_state.marshal_done = false;
    std::thread(MarshalWorker, std::this_thread::get_id()).detach();
}
