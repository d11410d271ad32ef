#pragma once
// Popup menus built from skin files: the menu window CMenuWnd, the menu list CMenuUI ("Menu" in
// skins), the menu item CMenuElementUI ("MenuElement"; its MenuElement children form its sub-menu)
// and the builder callback that creates them. Open menu windows register with one process-wide
// observer, through which they tell each other to close. Everything runs on the UI thread.
#include <string>

#include "menu/menu_messages.h"
#include "menu/observer.h"
#include "ui/kit.h"

namespace vardodebug::menu {

// What a broadcast asks of the open menu windows.
struct ContextMenuParam {
    enum Kind : int {
        kCloseAll = 1,      // every menu window closes
        kCloseSubMenus = 2  // every menu window with `window` among its parents closes
    };
    int kind;
    HWND window;
};

using ContextMenuReceiver = ReceiverImpl<BOOL, ContextMenuParam>;
using ContextMenuObserverType = ObserverImpl<BOOL, ContextMenuParam>;

// The one observer of the open menu windows.
ContextMenuObserverType& ContextMenuObserver();

// The last window reached by walking the parent chain from `window`.
HWND TopLevelWindowOf(HWND window);

class CMenuElementUI;
class CMenuUI;

class CMenuWnd : public DuiLib::CWindowWnd, public ContextMenuReceiver {
    friend class CMenuElementUI;

  public:
    // `menuName` may be NULL (empty name).
    CMenuWnd(HWND parent, const char* menuName);
    // Registers with the observer, creates and shows the window. A top menu: (NULL, skin file,
    // "xml", screen point of its top-left corner); a sub-menu: (its item, "", "", (0, 0)).
    void Init(CMenuElementUI* owner, DuiLib::STRINGorID skin, const char* type, POINT point);

    BOOL HandleBroadcast(ContextMenuParam param) override;
    CMenuElementUI* GetOwner() const { return m_pOwner; }
    DuiLib::CPaintManagerUI* GetPaintManager() { return &m_pm; }
    const std::string& GetMenuName() const { return m_sMenuName; }

    // The open menu window of `hwnd`, or NULL.
    static CMenuWnd* FromWindow(HWND hwnd);

  protected:
    DuiLib::LPCTSTR GetWindowClassName() const override { return "MenuWnd"; }
    DuiLib::LPCTSTR GetSuperClassName() const override { return nullptr; }
    UINT GetClassStyle() const override { return 0; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hWnd) override;

  private:
    ~CMenuWnd() override = default;  // the window deletes itself when it is destroyed
    LRESULT OnCreateTopMenu();
    LRESULT OnCreateSubMenu();
    void PlaceSubMenu();
    // Gives the owner item its own manager and parent back (its sub-items with it).
    void ReattachOwner();
    // Destroys, at once, every open menu window that has this one among its parents, so that no
    // sub-menu outlives the items it borrowed.
    void DestroySubMenus();
    bool HasAncestor(HWND window) const;

    HWND m_hParent;
    POINT m_BasedPoint{0, 0};
    std::string m_sSkin;
    std::string m_sType;
    std::string m_sMenuName;
    DuiLib::CPaintManagerUI m_pm;
    CMenuElementUI* m_pOwner = nullptr;
    CMenuUI* m_pLayout = nullptr;
};

class CMenuUI : public DuiLib::CListUI {
  public:
    CMenuUI();
    DuiLib::LPCTSTR GetClass() const override;
    void* GetInterface(DuiLib::LPCTSTR pstrName) override;
    void DoEvent(DuiLib::TEventUI& event) override { CListUI::DoEvent(event); }
    void SetAttribute(DuiLib::LPCTSTR pstrName, DuiLib::LPCTSTR pstrValue) override {
        CListUI::SetAttribute(pstrName, pstrValue);
    }
    SIZE EstimateSize(SIZE szAvailable) override;
    void SetPos(RECT rc, bool bNeedInvalidate = true) override;

    // Only controls that answer to "MenuElement" are taken; their own MenuElement children stay hidden.
    int GetItemIndex(DuiLib::CControlUI* pControl) const override;
    bool SetItemIndex(DuiLib::CControlUI* pControl, int iIndex) override;
    bool Add(DuiLib::CControlUI* pControl) override;
    bool AddAt(DuiLib::CControlUI* pControl, int iIndex) override;
    bool Remove(DuiLib::CControlUI* pControl, bool bDoNotDestroy = false) override;

    // A sub-menu's layout borrows its items: neither it nor its body deletes them.
    void BorrowItems();
};

class CMenuElementUI : public DuiLib::CListContainerElementUI {
    friend class CMenuWnd;

  public:
    CMenuElementUI();
    ~CMenuElementUI() override;
    DuiLib::LPCTSTR GetClass() const override;
    void* GetInterface(DuiLib::LPCTSTR pstrName) override;
    bool Activate() override;
    void DoEvent(DuiLib::TEventUI& event) override;
    SIZE EstimateSize(SIZE szAvailable) override;
    void DoPaint(DuiLib::HDC hDC, const RECT& rcPaint) override;
    void DrawItemText(DuiLib::HDC hDC, const RECT& rcItem) override;
    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
    void SetVisible(bool bVisible = true) override;
    void SetInternVisible(bool bVisible = true) override;
    DuiLib::CControlUI* FindControl(DuiLib::FINDCONTROLPROC Proc, void* pData, UINT uFlags) override;

    CMenuWnd* GetSubMenuWindow() const { return m_pWindow; }
    // The MenuElement children that form this item's sub-menu, in order.
    std::vector<CMenuElementUI*> SubItems() const;

  private:
    void OpenSubMenu();
    // Makes the sub-items visible; answers whether there is at least one.
    bool ShowSubItems();
    HWND PaintWindow() const;

    CMenuWnd* m_pWindow = nullptr;  // the open sub-menu window, NULL while none
};

class CMenuBuilderCallback : public DuiLib::IDialogBuilderCallback {
  public:
    DuiLib::CControlUI* CreateControl(DuiLib::LPCTSTR pstrClass) override;
};

}  // namespace vardodebug::menu
