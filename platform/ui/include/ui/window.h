#pragma once
// Kit windows: CWindowWnd binds a C++ object to a window of the window layer; WindowImplBase is a
// skin window (its tree built from a skin file by its paint manager); CWndShadow keeps the shadow
// settings of a borderless window.
#include "ui/builder.h"
#include "ui/paint_manager.h"

namespace DuiLib {

enum UILIB_RESOURCETYPE { UILIB_FILE = 1, UILIB_ZIP, UILIB_RESOURCE, UILIB_ZIPRESOURCE };

class CWindowWnd {
  public:
    CWindowWnd() = default;
    virtual ~CWindowWnd();
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    HWND GetHWND() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    bool RegisterWindowClass();
    // Creates the window (the object is handed to WM_NCCREATE); NULL on failure.
    HWND Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x = CW_USEDEFAULT,
                int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT, int cy = CW_USEDEFAULT);
    HWND Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, const RECT& rc);
    // Takes over an existing window's procedure.
    HWND Subclass(HWND hWnd);
    void Unsubclass();
    void ShowWindow(bool bShow = true, bool bTakeFocus = true);
    // Shows the window modally (its owner disabled) until it is destroyed; answers the code given
    // to Close (IDOK when it was destroyed another way).
    UINT ShowModal();
    // Posts WM_CLOSE with the code as wParam.
    void Close(UINT nRet = IDOK);
    void CenterWindow();
    void SetIcon(UINT /*nRes*/) {}
    LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
    void ResizeClient(int cx = -1, int cy = -1);

  protected:
    virtual LPCTSTR GetWindowClassName() const = 0;
    virtual LPCTSTR GetSuperClassName() const { return nullptr; }
    virtual UINT GetClassStyle() const { return 0; }
    virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
    // Called after the window is gone (WM_NCDESTROY); objects that own themselves delete here.
    virtual void OnFinalMessage(HWND /*hWnd*/) {}

    static LRESULT __WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;
    WNDPROC m_OldWndProc = nullptr;
    bool m_bSubclassed = false;
    UINT* m_pModalCode = nullptr;  // where ShowModal waits for the close code
};

class WindowImplBase : public CWindowWnd,
                       public INotifyUI,
                       public IMessageFilterUI,
                       public IDialogBuilderCallback {
  public:
    WindowImplBase() = default;
    ~WindowImplBase() override = default;

    // Runs once the skin is built and attached (inside WM_CREATE).
    virtual void InitWindow() {}
    void OnFinalMessage(HWND hWnd) override;
    void Notify(TNotifyUI& msg) override;
    CPaintManagerUI* GetPaintManager() { return &m_PaintManager; }

    // Enter and Esc reach here first: answer TRUE to take the key. The base closes on Esc.
    virtual LRESULT ResponseDefaultKeyEvent(WPARAM wParam);
    CControlUI* CreateControl(LPCTSTR pstrClass) override;
    LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

  protected:
    virtual CDuiString GetSkinFolder() = 0;
    virtual CDuiString GetSkinFile() = 0;
    LPCTSTR GetWindowClassName() const override = 0;
    virtual UILIB_RESOURCETYPE GetResourceType() const { return UILIB_FILE; }
    virtual LPCTSTR GetResourceID() const { return ""; }
    virtual DWORD GetStyle();

    virtual LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL& bHandled);
    virtual LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    virtual LRESULT OnNcActivate(UINT, WPARAM, LPARAM, BOOL& bHandled);
    virtual LRESULT OnNcCalcSize(UINT, WPARAM, LPARAM, BOOL& bHandled);
    virtual LRESULT OnNcPaint(UINT, WPARAM, LPARAM, BOOL& bHandled);
    // Size borders of the skin's size box, the caption area as HTCAPTION, else HTCLIENT.
    virtual LRESULT OnNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnGetMinMaxInfo(UINT, WPARAM, LPARAM, BOOL& bHandled);
    virtual LRESULT OnMouseWheel(UINT, WPARAM, LPARAM, BOOL& bHandled);
    virtual LRESULT OnMouseHover(UINT, WPARAM, LPARAM, BOOL& bHandled);
    virtual LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL& bHandled);
    virtual LRESULT OnChar(UINT, WPARAM, LPARAM, BOOL& bHandled);
    virtual LRESULT OnSysCommand(UINT, WPARAM, LPARAM, BOOL& bHandled);
    // Builds the skin, attaches it, adds the window as notifier and runs InitWindow.
    virtual LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled);
    virtual LRESULT OnKeyDown(UINT, WPARAM, LPARAM, BOOL& bHandled);
    virtual LRESULT OnKillFocus(UINT, WPARAM, LPARAM, BOOL& bHandled);
    virtual LRESULT OnSetFocus(UINT, WPARAM, LPARAM, BOOL& bHandled);
    virtual LRESULT OnLButtonDown(UINT, WPARAM, LPARAM, BOOL& bHandled);
    virtual LRESULT OnLButtonUp(UINT, WPARAM, LPARAM, BOOL& bHandled);
    virtual LRESULT OnMouseMove(UINT, WPARAM, LPARAM, BOOL& bHandled);
    // Order: the handlers above; then HandleCustomMessage with the flag cleared; then, while the
    // flag stays clear, the paint manager; then the default window procedure.
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    virtual LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

    CPaintManagerUI m_PaintManager;
};

// The shadow of a borderless window: its settings are kept for the renderer.
class CWndShadow {
  public:
    static bool Initialize(void* /*hInstance*/) { return true; }
    void Create(HWND hParentWnd) { m_hWnd = hParentWnd; }
    bool SetSize(int NewSize = 0) {
        m_nSize = NewSize;
        return true;
    }
    bool SetSharpness(unsigned int NewSharpness = 5) {
        m_nSharpness = NewSharpness;
        return true;
    }
    bool SetDarkness(unsigned int NewDarkness = 200) {
        m_nDarkness = NewDarkness;
        return true;
    }
    bool SetPosition(int NewXOffset = 5, int NewYOffset = 5) {
        m_ptOffset = POINT{NewXOffset, NewYOffset};
        return true;
    }
    bool SetColor(DWORD NewColor = 0) {
        m_dwColor = NewColor;
        return true;
    }
    HWND GetParentWindow() const { return m_hWnd; }
    int GetSize() const { return m_nSize; }
    POINT GetPosition() const { return m_ptOffset; }

  private:
    HWND m_hWnd = nullptr;
    int m_nSize = 0;
    unsigned m_nSharpness = 5;
    unsigned m_nDarkness = 200;
    POINT m_ptOffset{5, 5};
    DWORD m_dwColor = 0;
};

}  // namespace DuiLib
