#pragma once
// CVardoMainWnd: the main window. It starts the modules of the system while it initialises, shows
// the attached device and its state, connects and disconnects it, hosts the plug-ins' views and
// relays the window's messages and notifications to them through the view library.
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "settings.h"
#include "ui/kit.h"
#include "vd/device_list.h"
#include "vd/fex_wire.h"

namespace vardodebug {

// Target types of the target-type combo.
enum TargetType : int { kTargetNone = 0, kTargetFex = 1, kTargetAdb = 2 };

// The device a connect worker settled on, handed to the UI thread with its report. Shared by the
// window and its workers, so a worker never touches the window object.
struct ConnectChannel {
    std::mutex lock;  // protects name
    std::string name;
};

class CVardoMainWnd : public DuiLib::WindowImplBase {
  public:
    CVardoMainWnd();
    ~CVardoMainWnd() override;

    // False when the initialisation stopped (the language check failed); the caller then ends the
    // program without running it.
    bool Initialised() const { return m_initialised; }

    // The state the window shows (for the program's own tools and tests).
    int TargetTypeValue() const { return m_targetType; }
    bool Connected() const { return m_connected != 0; }
    bool Busy() const { return !m_busyPlugins.empty(); }
    const std::string& DeviceName() const { return m_deviceName; }
    const std::string& FirmwarePath() const { return m_firmwarePath; }
    const std::string& SettingsPath() const { return m_configPath; }

    // Enumerates the devices of a target type (names in list order, at most 32).
    static std::vector<std::string> EnumDevices(int targetType);

    // The device-event handler registered with the binder: hands the event to the main window.
    static int ForwardUsbEvent(const FexTransportInterface* transport, int event, DeviceItem* item);

  protected:
    DuiLib::LPCTSTR GetWindowClassName() const override { return "vardodebug"; }
    DuiLib::CDuiString GetSkinFolder() override { return "skin/"; }
    DuiLib::CDuiString GetSkinFile() override { return "main.xml"; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hWnd) override;
    void InitWindow() override;
    LRESULT ResponseDefaultKeyEvent(WPARAM wParam) override;
    LRESULT OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
    void Notify(DuiLib::TNotifyUI& msg) override;
    DuiLib::CControlUI* CreateControl(DuiLib::LPCTSTR) override { return nullptr; }

  private:
    // Initialisation steps.
    bool CheckLanguage();
    void FindControls();
    void ApplyTexts();
    void AttachHandlers();
    void StartModules();
    void SendUsageReport();
    void OfferDriverInstall();

    // Device connection.
    void RefreshDeviceList();
    bool OnConnectClick(void* param);
    bool OnTargetTypeSelect(void* param);
    void OnConnectDevice(WPARAM wParam, LPARAM lParam);
    void OnDisconnectDevice();
    int DoUsbCallback(int event, DeviceItem* item);
    void UpdateDeviceStatus(int event);
    LRESULT OnDeviceChange(WPARAM wParam, LPARAM lParam, bool* stop);
    bool RemovalEndsConnection(const void* record) const;
    void OnBusyState(WPARAM wParam, LPARAM lParam);
    void EnableDeviceControls(bool enable);
    void SetTargetTypeFromSelection();

    // Menus, the firmware browse, the help document, the debug viewer and the about box.
    bool OnFileMenuButton(void* param);
    bool OnConfigButton(void* param);
    bool OnToolMenuButton(void* param);
    bool OnHelpMenuButton(void* param);
    void ShowMenu(void* param, const char* menuName, const char* skin);
    void OnMenuInit(DuiLib::CControlUI* root);
    bool OnMenuOption(void* param);
    void OnMenuClick(const char* itemName);
    bool OnFirmwareBrowse(void* param);
    void ShowFirmwarePath(const std::string& path);
    bool OnFirmwareEditChanged(void* param);
    void ShowAbout();
    void OpenHelpDocument();
    void StartDebugViewer();
    void ShowPropertyPane(bool show);

    // Settings from config/global.ini.
    std::string m_firmwarePath;
    int m_felautojumpuboot = 0;
    int m_adbautojumpfel = 0;
    int m_showproppan = 0;
    std::string m_configPath;

    // Device state.
    std::string m_deviceName;  // adb serial or FEX device interface path
    int m_connected = 0;
    int m_targetType = kTargetNone;
    // The plug-ins that reported themselves busy, by name; the device controls stay locked while
    // any of them is.
    std::set<std::string> m_busyPlugins;
    std::shared_ptr<ConnectChannel> m_connectChannel = std::make_shared<ConnectChannel>();

    bool m_initialised = false;

    // Controls, found once by name.
    DuiLib::CEditUI* m_firmwareEdit = nullptr;
    DuiLib::CLabelUI* m_firmwareHint = nullptr;
    DuiLib::CLabelUI* m_statusLabel = nullptr;
    DuiLib::CControlUI* m_propertyPane = nullptr;
    DuiLib::CComboUI* m_targetTypeCombo = nullptr;
    DuiLib::CComboUI* m_deviceCombo = nullptr;
    DuiLib::CButtonUI* m_connectButton = nullptr;
    DuiLib::CButtonUI* m_firmwareButton = nullptr;
    DuiLib::CButtonUI* m_fileButton = nullptr;
    DuiLib::CButtonUI* m_configButton = nullptr;
    DuiLib::CButtonUI* m_toolButton = nullptr;
    DuiLib::CButtonUI* m_helpButton = nullptr;
    DuiLib::CPaintManagerUI* m_pm = nullptr;
};

}  // namespace vardodebug
