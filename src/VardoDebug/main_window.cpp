// The main window: initialisation, kit overrides and the routing of its messages.
#include "main_window.h"

#include <string.h>

#include "common/module_dir.h"
#include "driver_install.h"
#include "language_text.h"
#include "main_messages.h"
#include "module_table.h"
#include "platform/device_discovery.h"
#include "platform/ini.h"
#include "platform/win_dialogs.h"

namespace vardodebug {

using namespace DuiLib;

namespace {

const char kTarget[] = "main_window.cpp";

// The tool server of the usage report is a setting of ours (config/global.ini).
std::string ToolServerHost(const std::string& configPath) {
    // Stays empty when the setting is missing, since "" is also the default passed to the lookup.
    char host[256] = "";
    vd_ini_get_string(VD_STATISTIC_HOST_SECTION, VD_STATISTIC_HOST_KEY, "", host, sizeof host,
                      configPath.c_str());
    return host;
}

template <class T>
T* FindAs(CPaintManagerUI* pm, const char* name) {
    // Null when the skin lacks the control or it has another type, which is why users of these
    // pointers test them first.
    return dynamic_cast<T*>(pm->FindControl(name));
}

void SetTextIfPresent(CPaintManagerUI* pm, const char* name, int textId) {
    if (CControlUI* control = pm->FindControl(name)) control->SetText(LanguageString(textId));
}

}  // namespace

CVardoMainWnd::CVardoMainWnd() = default;
CVardoMainWnd::~CVardoMainWnd() = default;

// Runs when the window is gone. The shared handle is cleared only if it is still this window's,
// then the message loop is told to quit. `delete this` must stay last, since no member may be
// touched after it, and it requires that the object was made with new, as CreateMainWindow does.
void CVardoMainWnd::OnFinalMessage(HWND hWnd) {
    WindowImplBase::OnFinalMessage(hWnd);
    if (Modules().main_window == hWnd) Modules().main_window = nullptr;
    ::PostQuitMessage(0);
    delete this;
}

LRESULT CVardoMainWnd::ResponseDefaultKeyEvent(WPARAM wParam) {
    // Esc is taken and does nothing: the main window never closes on it.
    return wParam == VK_ESCAPE ? TRUE : FALSE;
}

// Size borders at the edges; bare layout areas drag the window, since it has no system caption.
LRESULT CVardoMainWnd::OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    // The kit's answer for the size borders; inside them this window decides what drags.
    LRESULT border = WindowImplBase::OnNcHitTest(uMsg, wParam, lParam, bHandled);
    if (border != HTCLIENT && border != HTCAPTION) return border;
    // The message carries screen coordinates, while FindControl needs them relative to the window.
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ScreenToClient(m_hWnd, &pt);
    CControlUI* control = m_PaintManager.FindControl(pt);
    if (!control) return HTCLIENT;
    // Every ancestor must be a plain layout for the spot to drag the window. A button inside a
    // HorizontalLayout fails at the first step, and a layout inside some other container fails
    // further up; both then get their clicks as HTCLIENT.
    for (CControlUI* c = control; c; c = c->GetParent()) {
        if (!StrEqNoCase(c->GetClass(), "HorizontalLayout") && !StrEqNoCase(c->GetClass(), "VerticalLayout"))
            return HTCLIENT;
    }
    return HTCAPTION;
}

// ---- Initialisation ----

void CVardoMainWnd::InitWindow() {
    // Returning here leaves m_initialised false, which makes CreateMainWindow destroy the window
    // and give up.
    if (!CheckLanguage()) return;
    // Set before StartModules, because ForwardUsbEvent sends its messages to this handle.
    Modules().main_window = m_hWnd;
    m_pm = &m_PaintManager;

    m_configPath = SettingsFilePath();
    MainSettings settings = ReadMainSettings(m_configPath);
    m_felautojumpuboot = settings.felautojumpuboot;
    m_adbautojumpfel = settings.adbautojumpfel;
    m_showproppan = settings.showproppan;
    m_firmwarePath = settings.firmfilepath;

    // The order matters: AttachHandlers uses the pointers that FindControls fills in.
    // m_initialised is set only after all steps, including the question about the driver, have
    // returned.
    FindControls();
    ApplyTexts();
    AttachHandlers();
    StartModules();
    ShowPropertyPane(m_showproppan != 0);
    SendUsageReport();
    OfferDriverInstall();
    m_initialised = true;
}

bool CVardoMainWnd::CheckLanguage() {
    char path[1024];
    const LanguageInterface* language = Modules().language;
    // The tests run from left to right, so the language table is touched only when the path was
    // found and the table and its function exist. Any result but 1 from the load counts as
    // failure.
    bool loaded = GetModuleDir("lang.ini", path, sizeof path) >= 0 && language &&
                  language->LoadLanguageFile && language->LoadLanguageFile(path) == 1;
    if (loaded) return true;
    VD_LOG(MainLog(), VD_LOG_ERROR, kTarget, "CVardoMainWnd::InitWindow",
           "Do not suppurt local system language");
    ::MessageBox(nullptr, "Not Support Language!", "ERROR", MB_OK | MB_ICONERROR);
    return false;
}

void CVardoMainWnd::FindControls() {
    m_firmwareEdit = FindAs<CEditUI>(m_pm, "main_firmware_edit");
    m_firmwareHint = FindAs<CLabelUI>(m_pm, "main_firmware_hint");
    m_statusLabel = FindAs<CLabelUI>(m_pm, "main_device_status");
    m_propertyPane = m_pm->FindControl("property_pan");
    m_targetTypeCombo = FindAs<CComboUI>(m_pm, "combo_connect_target_type");
    m_deviceCombo = FindAs<CComboUI>(m_pm, "combo_connect_target_device");
    m_connectButton = FindAs<CButtonUI>(m_pm, "main_connect_button_device");
    m_firmwareButton = FindAs<CButtonUI>(m_pm, "main_firmware_button_select");
    m_fileButton = FindAs<CButtonUI>(m_pm, "main_editbar_button_file");
    m_configButton = FindAs<CButtonUI>(m_pm, "main_editbar_button_config");
    m_toolButton = FindAs<CButtonUI>(m_pm, "main_editbar_button_tool");
    m_helpButton = FindAs<CButtonUI>(m_pm, "main_editbar_button_help");
    // The hint is a placeholder beside the edit: the edit's text is the firmware path the plug-ins
    // read, so it stays empty while no firmware is chosen.
    if (m_firmwareHint) m_firmwareHint->SetText(LanguageString(kTextFirmwareHint));
    // Runs before AttachHandlers connects OnFirmwareEditChanged to the edit.
    ShowFirmwarePath(m_firmwarePath);
}

void CVardoMainWnd::ApplyTexts() {
    SetTextIfPresent(m_pm, "main_editbar_button_file", kTextFileButton);
    SetTextIfPresent(m_pm, "main_editbar_button_config", kTextConfigButton);
    SetTextIfPresent(m_pm, "main_editbar_button_tool", kTextToolButton);
    SetTextIfPresent(m_pm, "main_editbar_button_help", kTextHelpButton);
    SetTextIfPresent(m_pm, "main_firmware_button_select", kTextFirmwareButton);
    SetTextIfPresent(m_pm, "main_connect_button_device", kTextConnectButton);
    SetTextIfPresent(m_pm, "main_device_status", kTextStatusAtStart);
    SetTextIfPresent(m_pm, "main_lb_target_device", kTextTargetDeviceLabel);
    SetTextIfPresent(m_pm, "combo_connect_target_type_adb", kTextAdbItem);
    SetTextIfPresent(m_pm, "combo_connect_target_type_fex", kTextFexItem);
    SetTextIfPresent(m_pm, "main_lb_firmware", kTextFirmwareLabel);
}

void CVardoMainWnd::AttachHandlers() {
    if (m_firmwareButton) m_firmwareButton->OnNotify += MakeDelegate(this, &CVardoMainWnd::OnFirmwareBrowse);
    if (m_firmwareEdit) m_firmwareEdit->OnNotify += MakeDelegate(this, &CVardoMainWnd::OnFirmwareEditChanged);
    if (m_targetTypeCombo) {
        // Connected before SelectItem below, so that the choice made at start reaches
        // OnTargetTypeSelect too.
        m_targetTypeCombo->OnNotify += MakeDelegate(this, &CVardoMainWnd::OnTargetTypeSelect);
        // FEX is chosen at start (its refresh fills the device list at once); the "none" entry
        // at index 0 is never offered.
        m_targetTypeCombo->SelectItem(kTargetFex, false, true);
        if (CControlUI* none = m_targetTypeCombo->GetItemAt(0)) none->SetVisible(false);
    }
    if (m_connectButton) m_connectButton->OnNotify += MakeDelegate(this, &CVardoMainWnd::OnConnectClick);
    if (m_fileButton) m_fileButton->OnNotify += MakeDelegate(this, &CVardoMainWnd::OnFileMenuButton);
    if (m_configButton) m_configButton->OnNotify += MakeDelegate(this, &CVardoMainWnd::OnConfigButton);
    if (m_toolButton) m_toolButton->OnNotify += MakeDelegate(this, &CVardoMainWnd::OnToolMenuButton);
    if (m_helpButton) m_helpButton->OnNotify += MakeDelegate(this, &CVardoMainWnd::OnHelpMenuButton);
}

// Uses the module tables without null tests. This relies on LoadProgramModules having succeeded
// before the window is created, as RunVardoDebug arranges.
void CVardoMainWnd::StartModules() {
    HostModules& m = Modules();
    m.ui->InitViews(m_pm);
    m.adb->InitAdb();
    m.command->Init(m.transport, m.image);
    // The block lives on this stack frame, so its address is good only until StartModules returns.
    HostInterfaceBlock block{m.ui, m.command, m.devices, m.image, m.adb};
    m.plugin_manager->InitPluginManager(&block);
    // Registered after the plug-ins, so their handlers see each event before the window does.
    m.devices->AddHandler(&CVardoMainWnd::ForwardUsbEvent);
    // Comes after AddHandler, so the window's handler is already registered when the device module
    // is given the window and its transports.
    m.devices->InitBinder(m_hWnd, m.adb, m.transport, nullptr);
}

void CVardoMainWnd::SendUsageReport() {
    const StatisticInterface* statistic = Modules().statistic;
    std::string host = ToolServerHost(m_configPath);
    statistic->OpenStatistic("tool", host.c_str(), 9088, 50);
    // Starts zeroed, and snprintf cuts each text to its field and always ends it with a zero byte.
    AppStartRecord record{};
    snprintf(record.app_id, sizeof record.app_id, "%s", "59770AF8-40B0-4EAC-A617-1143C89B741F");
    snprintf(record.app_name, sizeof record.app_name, "%s", "调试工具（VardoDebug)");
    snprintf(record.version, sizeof record.version, "%s", "V1.1.0");
    statistic->ReportAppStart(&record);
}

void CVardoMainWnd::OfferDriverInstall() {
    // A non-zero answer means that a rule was found, and nothing is asked.
    if (CheckDeviceDriver()) return;
    int answer =
        ::MessageBox(nullptr, LanguageString(kTextInstallDriverQuestion), "Tip", MB_YESNO | MB_ICONQUESTION);
    // The result of the installer is not used: start-up goes on after a refusal, a failure or a
    // success alike.
    if (answer == IDYES) RunDriverInstall();
}

// Static, because the device module takes a plain function; the window is found through
// Modules().main_window. SendMessage waits for the answer, which keeps the address of the local
// `event` valid while DoUsbCallback uses it and lets its result go back to the device module. A
// posted message would allow neither.
int CVardoMainWnd::ForwardUsbEvent(const FexTransportInterface*, int event, DeviceItem* item) {
    return static_cast<int>(::SendMessage(Modules().main_window, UM_USB_EVENT,
                                          reinterpret_cast<WPARAM>(&event), reinterpret_cast<LPARAM>(item)));
}

// ---- Messages ----

LRESULT CVardoMainWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_DEVICECHANGE) {
        bool stop = false;
        LRESULT result = OnDeviceChange(wParam, lParam, &stop);
        // OnDeviceChange can end the handling here through `stop`; then neither the view library
        // nor the kit sees the message.
        if (stop) return result;
    }
    if (const HostUiInterface* ui = Modules().ui) {
        BOOL handled = FALSE;
        // What the view library puts in `handled` is not looked at, so the kit gets the message in
        // either case.
        ui->ForwardMessage(uMsg, wParam, lParam, &handled);
    }
    return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

// Cases that return are finished here and never reach the view library; this holds for USB events
// and the two menu messages. Cases that break go on to ForwardCustomMessage with bHandled as it
// stands, and that call may still change it.
LRESULT CVardoMainWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    switch (uMsg) {
        case UM_USB_EVENT:
            bHandled = TRUE;
            // wParam points to the event number and is not the number itself; a null pointer gives
            // 0.
            return wParam
                       ? DoUsbCallback(*reinterpret_cast<int*>(wParam), reinterpret_cast<DeviceItem*>(lParam))
                       : 0;
        case UM_MENU_CLICK:
            bHandled = TRUE;
            OnMenuClick(reinterpret_cast<const char*>(wParam));
            return 0;
        case UM_MENU_INIT:
            bHandled = TRUE;
            OnMenuInit(reinterpret_cast<CControlUI*>(wParam));
            return 0;
        case UM_SHOW_ABOUT:
            ShowAbout();
            break;
        case UM_OPEN_HELP_DOC:
            OpenHelpDocument();
            break;
        case UM_START_DEBUG_VIEWER:
            StartDebugViewer();
            break;
        case UM_CONNECT_DEVICE:
            OnConnectDevice(wParam, lParam);
            break;
        case UM_DISCONNECT_DEVICE:
            OnDisconnectDevice();
            break;
        case UM_BUSY_STATE:
            OnBusyState(wParam, lParam);
            // Marked as not handled, so the view library also gets the busy state as an open
            // message.
            bHandled = FALSE;
            break;
        default:
            bHandled = FALSE;
            break;
    }
    // Skipped when the window handle is already cleared or there is no view library. Only bHandled
    // carries its outcome back, as the result is 0 either way.
    if (m_hWnd && Modules().ui) Modules().ui->ForwardCustomMessage(uMsg, wParam, lParam, &bHandled);
    return 0;
}

void CVardoMainWnd::Notify(TNotifyUI& msg) {
    // The view library sees the notification first, and the kit's own handling follows whatever it
    // did with it.
    if (const HostUiInterface* ui = Modules().ui) ui->ForwardNotify(&msg);
    WindowImplBase::Notify(msg);
}

}  // namespace vardodebug
