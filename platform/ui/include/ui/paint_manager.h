#pragma once
// CPaintManagerUI: one per kit window. It holds the control tree, the registry of named controls,
// the notifiers, option groups, fonts and default attributes of its skin, turns window messages
// into control events, lays the tree out and paints it into the window's surface.
#include <map>
#include <unordered_map>

#include "ui/control.h"

namespace DuiLib {

struct TFontInfo {
    CDuiString sFontName;
    int iSize = 12;  // pixel height, as in skins
    bool bBold = false;
    bool bUnderline = false;
    bool bItalic = false;
};

class CPaintManagerUI {
  public:
    CPaintManagerUI();
    ~CPaintManagerUI();
    CPaintManagerUI(const CPaintManagerUI&) = delete;
    CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

    // Binds the manager to its window (NULL: a manager without window, for building and tests).
    void Init(HWND hWnd, LPCTSTR pstrName = nullptr);
    HWND GetPaintWindow() const { return m_hWndPaint; }
    LPCTSTR GetName() const { return m_sName.c_str(); }

    // The program's instance handle: kept for callers that hand it on; nothing here uses it.
    static void SetInstance(void* hInstance);
    static void* GetInstance();
    // Where skins are read from: the resource path is joined with a skin's relative file name;
    // the instance path is the program directory (both end with '/'; '\' in them is read as '/').
    static CDuiString GetInstancePath();
    static void SetInstancePath(LPCTSTR pstrPath);
    static CDuiString GetResourcePath();
    static void SetResourcePath(LPCTSTR pStrPath);
    // The full path of a skin file name: absolute names stay, others join the resource path.
    static CDuiString ResolveResourceFile(LPCTSTR pstrFile);

    // The tree.
    bool AttachDialog(CControlUI* pControl);
    CControlUI* GetRoot() const { return m_pRoot; }
    // Registers the names of a subtree (the first control of a name keeps it) and runs Init.
    bool InitControls(CControlUI* pControl, CControlUI* pParent = nullptr);
    // Forgets everything the manager holds about a control that goes away.
    void ReapObjects(CControlUI* pControl);
    // Keeps a removed control alive until the current message or notification is over.
    void AddDelayedCleanup(CControlUI* pControl);
    // Registers a control under its current name when the name is free.
    void AddNameToRegistry(CControlUI* pControl);

    // Lookup: by name through the registry; by point the topmost visible, hit-testable control.
    CControlUI* FindControl(LPCTSTR pstrName) const;
    CControlUI* FindControl(POINT pt) const;
    CControlUI* FindSubControlByPoint(CControlUI* pParent, POINT pt) const;
    // Finds a descendant of pParent (or of the root) by name, hidden ones included.
    CControlUI* FindSubControlByName(CControlUI* pParent, LPCTSTR pstrName) const;
    CControlUI* FindSubControlByClass(CControlUI* pParent, LPCTSTR pstrClass, int iIndex = 0);

    // Notifications: the sender's OnNotify handlers first, then every notifier in the order they
    // were added; always synchronous (the async flag is accepted and ignored).
    bool AddNotifier(INotifyUI* pControl);
    bool RemoveNotifier(INotifyUI* pControl);
    void SendNotify(TNotifyUI& Msg, bool bAsync = false);
    void SendNotify(CControlUI* pControl, LPCTSTR pstrMessage, WPARAM wParam = 0, LPARAM lParam = 0,
                    bool bAsync = false);

    // Filters: pre-message filters see messages before translation, message filters before the
    // manager's own handling.
    bool AddPreMessageFilter(IMessageFilterUI* pFilter);
    bool RemovePreMessageFilter(IMessageFilterUI* pFilter);
    bool AddMessageFilter(IMessageFilterUI* pFilter);
    bool RemoveMessageFilter(IMessageFilterUI* pFilter);
    bool PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
    // Translates a window message into control events; true when it took the message.
    bool MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);

    // Focus, capture and the control under the pointer.
    CControlUI* GetFocus() const { return m_pFocus; }
    void SetFocus(CControlUI* pControl);
    void SetFocusNeeded(CControlUI* pControl) { SetFocus(pControl); }
    void SetCapture();
    void ReleaseCapture();
    bool IsCaptured() const { return m_bMouseCapture; }
    CControlUI* GetHotControl() const { return m_pEventHover; }

    // Option groups.
    bool AddOptionGroup(LPCTSTR pStrGroupName, CControlUI* pControl);
    const std::vector<CControlUI*>* GetOptionGroup(LPCTSTR pStrGroupName) const;
    void RemoveOptionGroup(LPCTSTR pStrGroupName, CControlUI* pControl);
    void RemoveAllOptionGroups();

    // Default attributes per class name (from <Default> elements of the skin).
    void AddDefaultAttributeList(LPCTSTR pStrControlName, LPCTSTR pStrControlAttrList);
    LPCTSTR GetDefaultAttributeList(LPCTSTR pStrControlName) const;  // NULL when none
    bool RemoveDefaultAttributeList(LPCTSTR pStrControlName);

    // Fonts by index (the order of <Font> elements, or their id); -1 is the default font.
    int AddFont(int id, LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline, bool bItalic);
    const TFontInfo* GetFontInfo(int id) const;
    const TFontInfo* GetDefaultFontInfo() const { return &m_DefaultFont; }
    void SetDefaultFont(LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline, bool bItalic);
    DWORD GetDefaultFontColor() const { return m_dwDefaultFontColor; }
    void SetDefaultFontColor(DWORD dwColor) { m_dwDefaultFontColor = dwColor; }
    DWORD GetDefaultDisabledColor() const { return m_dwDefaultDisabledColor; }
    void SetDefaultDisabledColor(DWORD dwColor) { m_dwDefaultDisabledColor = dwColor; }

    // Window settings from the skin's <Window> element.
    SIZE GetInitSize() const { return m_szInitWindowSize; }
    void SetInitSize(int cx, int cy);
    RECT GetSizeBox() const { return m_rcSizeBox; }
    void SetSizeBox(RECT rcSizeBox) { m_rcSizeBox = rcSizeBox; }
    RECT GetCaptionRect() const { return m_rcCaption; }
    void SetCaptionRect(RECT rcCaption) { m_rcCaption = rcCaption; }
    SIZE GetRoundCorner() const { return m_szRoundCorner; }
    void SetRoundCorner(int cx, int cy) { m_szRoundCorner = SIZE{cx, cy}; }
    SIZE GetMinInfo() const { return m_szMinWindow; }
    void SetMinInfo(int cx, int cy) { m_szMinWindow = SIZE{cx, cy}; }
    SIZE GetMaxInfo() const { return m_szMaxWindow; }
    void SetMaxInfo(int cx, int cy) { m_szMaxWindow = SIZE{cx, cy}; }
    // The client size: the window's client rectangle, else the initial size.
    SIZE GetClientSize() const;
    // Without a window the tree is laid out at this size (tests and off-screen rendering).
    void SetClientSize(int cx, int cy) {
        m_szClient = SIZE{cx, cy};
        NeedUpdate();
    }

    // Layout and painting.
    void NeedUpdate() { m_bUpdateNeeded = true; }
    bool IsUpdateNeeded() const { return m_bUpdateNeeded; }
    void Invalidate();
    void Invalidate(const RECT& rcItem);
    // Lays out the tree now when anything asked for it (sends "windowinit" after the first layout).
    void UpdateLayout();
    // Lays out and paints the whole client area into the manager's surface.
    bool Render();
    // Saves the surface (rendering it first) as a PNG file; false on failure.
    bool SaveToPng(LPCTSTR pstrPath);
    // The rendered pixels (ARGB32, premultiplied), valid until the next Render; NULL before one.
    const uint32_t* GetPixels(int* width, int* height, int* stride) const;
    // The drawing surface (a cairo_surface_t*), owned by the manager.
    void* GetSurface() const { return m_pSurface; }

    // Timers of controls: UIEVENT_TIMER every elapse ms while the window exists.
    bool SetTimer(CControlUI* pControl, UINT nTimerID, UINT uElapse);
    bool KillTimer(CControlUI* pControl, UINT nTimerID);
    void KillTimer(CControlUI* pControl);

    // True while the manager is inside a message, event or notification (removed controls are
    // then released when the outermost one ends).
    bool IsDispatching() const { return m_nDispatchDepth > 0; }

    // The kit's message loop helpers.
    static void MessageLoop();
    static bool TranslateMessage(const MSG* pMsg);

  private:
    friend class DispatchScope;
    void BeginDispatch() { ++m_nDispatchDepth; }
    void EndDispatch();
    void SetHot(CControlUI* pControl, POINT pt, DWORD tick);
    bool HandleMouse(UINT uMsg, WPARAM wParam, LPARAM lParam);
    bool HandleKey(UINT uMsg, WPARAM wParam, LPARAM lParam);
    void HandlePaint();
    void EnsureSurface(int cx, int cy);
    void ReleaseSurface();
    void SendEvent(CControlUI* pControl, int type, POINT pt, WPARAM wParam, LPARAM lParam, uint32_t key = 0,
                   WORD keyState = 0);
    // Tooltips: the control under the pointer shows its tooltip in a small window after a pause;
    // moving to another control, leaving, pressing a button or a key takes it away.
    void TrackToolTip(CControlUI* pHot);
    void ShowToolTip();
    void HideToolTip();

    HWND m_hWndPaint = nullptr;
    CDuiString m_sName;
    CControlUI* m_pRoot = nullptr;
    CControlUI* m_pFocus = nullptr;
    CControlUI* m_pEventHover = nullptr;
    CControlUI* m_pEventClick = nullptr;
    CControlUI* m_pEventKey = nullptr;
    bool m_bMouseCapture = false;
    bool m_bUpdateNeeded = true;
    bool m_bFirstLayout = true;
    int m_nDispatchDepth = 0;
    POINT m_ptLastMousePos{-1, -1};
    std::unordered_map<std::string, CControlUI*> m_mNameHash;
    std::unordered_map<CControlUI*, std::string> m_mRegistered;  // the name each control holds there
    bool m_bShiftDown = false;
    bool m_bCtrlDown = false;
    std::vector<INotifyUI*> m_aNotifiers;
    std::vector<IMessageFilterUI*> m_aPreMessageFilters;
    std::vector<IMessageFilterUI*> m_aMessageFilters;
    std::vector<CControlUI*> m_aDelayedCleanup;
    std::map<std::string, std::vector<CControlUI*>> m_mOptionGroup;
    std::map<std::string, std::string> m_DefaultAttrHash;
    std::map<int, TFontInfo> m_aFonts;
    TFontInfo m_DefaultFont;
    DWORD m_dwDefaultFontColor = 0xFF000000;
    DWORD m_dwDefaultDisabledColor = 0xFFA7A6AA;
    SIZE m_szInitWindowSize{0, 0};
    SIZE m_szClient{0, 0};
    SIZE m_szMinWindow{0, 0};
    SIZE m_szMaxWindow{0, 0};
    SIZE m_szRoundCorner{0, 0};
    RECT m_rcSizeBox{0, 0, 0, 0};
    RECT m_rcCaption{0, 0, 0, 0};
    struct TimerInfo {
        CControlUI* pSender;
        UINT nLocalID;
        UINT_PTR uWinTimer;
    };
    std::vector<TimerInfo> m_aTimers;
    UINT_PTR m_uTimerID = 0x1000;
    void* m_pSurface = nullptr;           // cairo_surface_t*
    CControlUI* m_pToolTipFor = nullptr;  // the hot control whose tooltip is due or shown
    HWND m_hwndToolTip = nullptr;
};

}  // namespace DuiLib
