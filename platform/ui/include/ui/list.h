#pragma once
// Lists: a list with a header of columns and a body of elements, the element kinds (label, text
// with one text per column, container), and the combo box (a drop-down list of elements).
#include "ui/controls.h"

namespace DuiLib {

// Settings every element of a list draws with.
struct TListInfoUI {
    int nColumns = 0;
    std::vector<RECT> rcColumn;  // column rectangles from the header (screen-of-window coordinates)
    int nFont = -1;
    UINT uTextStyle = DT_VCENTER | DT_SINGLELINE;
    RECT rcTextPadding{2, 0, 2, 0};
    DWORD dwTextColor = 0xFF000000;
    DWORD dwBkColor = 0;
    DWORD dwSelectedTextColor = 0xFF000000;
    DWORD dwSelectedBkColor = 0xFFC1E3FF;
    DWORD dwHotTextColor = 0xFF000000;
    DWORD dwHotBkColor = 0xFFE9F5FF;
    DWORD dwDisabledTextColor = 0xFFCCCCCC;
    DWORD dwDisabledBkColor = 0;
    DWORD dwLineColor = 0;
    bool bShowHtml = false;
    bool bMultiExpandable = false;
};

class IListOwnerUI {
  public:
    virtual TListInfoUI* GetListInfo() = 0;
    virtual int GetCurSel() const = 0;
    virtual bool SelectItem(int iIndex, bool bTakeFocus = false, bool bTriggerEvent = true) = 0;
    virtual void DoEvent(TEventUI& event) = 0;

  protected:
    ~IListOwnerUI() = default;
};

class CListHeaderUI;

class IListUI : public IListOwnerUI {
  public:
    virtual CListHeaderUI* GetHeader() const = 0;
    virtual CContainerUI* GetList() const = 0;

  protected:
    ~IListUI() = default;
};

class IListItemUI {
  public:
    virtual int GetIndex() const = 0;
    virtual void SetIndex(int iIndex) = 0;
    virtual IListOwnerUI* GetOwner() = 0;
    virtual void SetOwner(CControlUI* pOwner) = 0;
    virtual bool IsSelected() const = 0;
    virtual bool Select(bool bSelect = true, bool bTriggerEvent = true) = 0;
    virtual bool IsExpanded() const = 0;
    virtual bool Expand(bool bExpand = true) = 0;
    virtual void DrawItemText(HDC hDC, const RECT& rcItem) = 0;

  protected:
    ~IListItemUI() = default;
};

class CListBodyUI;

// SelectItem sends "itemselect" (wParam the new index, lParam the old one) when the event is
// asked for; clicking an element sends "itemclick" from the element, then selects it with the
// event.
class CListUI : public CVerticalLayoutUI, public IListUI {
  public:
    CListUI();
    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;
    UINT GetControlFlags() const override;

    // Elements go to the body, header items to the header; a ListHeader replaces an empty header.
    CControlUI* GetItemAt(int iIndex) const override;
    int GetItemIndex(CControlUI* pControl) const override;
    bool SetItemIndex(CControlUI* pControl, int iIndex) override;
    int GetCount() const override;
    bool Add(CControlUI* pControl) override;
    bool AddAt(CControlUI* pControl, int iIndex) override;
    bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
    bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
    void RemoveAll() override;

    CListHeaderUI* GetHeader() const override { return m_pHeader; }
    CContainerUI* GetList() const override;
    TListInfoUI* GetListInfo() override { return &m_ListInfo; }
    int GetCurSel() const override { return m_iCurSel; }
    bool SelectItem(int iIndex, bool bTakeFocus = false, bool bTriggerEvent = true) override;
    void EnsureVisible(int iIndex);

    void SetItemFont(int index);
    void SetItemTextStyle(UINT uStyle);
    void SetItemTextPadding(RECT rc);
    void SetItemTextColor(DWORD dwTextColor);
    void SetItemBkColor(DWORD dwBkColor);
    void SetSelectedItemTextColor(DWORD dwTextColor);
    void SetSelectedItemBkColor(DWORD dwBkColor);
    void SetHotItemBkColor(DWORD dwBkColor);
    void SetItemLineColor(DWORD dwLineColor);
    void SetItemShowHtml(bool bShowHtml = true);

    SIZE GetScrollPos() const override;
    SIZE GetScrollRange() const override;
    void SetScrollPos(SIZE szPos) override;
    void LineUp() override;
    void LineDown() override;
    void PageUp() override;
    void PageDown() override;
    void HomeUp() override;
    void EndDown() override;

    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
    void DoEvent(TEventUI& event) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

  protected:
    CListBodyUI* m_pList = nullptr;
    CListHeaderUI* m_pHeader = nullptr;
    int m_iCurSel = -1;
    TListInfoUI m_ListInfo;
};

// The scrolled part of a list holding the elements. Painting finds the visible rows by position,
// so long lists cost only what is shown.
class CListBodyUI : public CVerticalLayoutUI {
  public:
    explicit CListBodyUI(CListUI* pOwner);
    LPCTSTR GetClass() const override;
    void SetScrollPos(SIZE szPos) override;
    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
    void DoEvent(TEventUI& event) override;
    CControlUI* FindControl(FINDCONTROLPROC Proc, void* pData, UINT uFlags) override;

  protected:
    void PaintChildren(HDC hDC, const RECT& rcPaint) override;
    // Index of the first child whose bottom is below y (children are in order of position).
    size_t FirstChildBelow(int y) const;

    CListUI* m_pOwner;
};

class CListHeaderUI : public CHorizontalLayoutUI {
  public:
    CListHeaderUI();
    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;
    SIZE EstimateSize(SIZE szAvailable) override;
};

// A column title; clicking it sends "headerclick".
class CListHeaderItemUI : public CLabelUI {
  public:
    CListHeaderItemUI();
    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;
    void DoEvent(TEventUI& event) override;
    SIZE EstimateSize(SIZE szAvailable) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void PaintText(HDC hDC) override;
    void SetSepWidth(int iWidth) { m_iSepWidth = iWidth; }
    void SetDragable(bool bDragable) { m_bDragable = bDragable; }

  protected:
    int m_iSepWidth = 1;
    bool m_bDragable = true;
};

// Shared element behaviour: owner, index, selection and hot state.
class CListElementUI : public CControlUI, public IListItemUI {
  public:
    CListElementUI();
    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;
    UINT GetControlFlags() const override;

    int GetIndex() const override { return m_iIndex; }
    void SetIndex(int iIndex) override { m_iIndex = iIndex; }
    IListOwnerUI* GetOwner() override { return m_pOwner; }
    void SetOwner(CControlUI* pOwner) override;
    bool IsSelected() const override { return m_bSelected; }
    bool Select(bool bSelect = true, bool bTriggerEvent = true) override;
    bool IsExpanded() const override { return false; }
    bool Expand(bool = true) override { return false; }
    void DrawItemText(HDC, const RECT&) override {}

    bool Activate() override;
    void SetVisible(bool bVisible = true) override;
    void SetEnabled(bool bEnable = true) override;
    void DoEvent(TEventUI& event) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void DrawItemBk(HDC hDC, const RECT& rcItem);

  protected:
    int m_iIndex = -1;
    bool m_bSelected = false;
    UINT m_uButtonState = 0;
    IListOwnerUI* m_pOwner = nullptr;
};

class CListLabelElementUI : public CListElementUI {
  public:
    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;
    SIZE EstimateSize(SIZE szAvailable) override;
    void DoPaint(HDC hDC, const RECT& rcPaint) override;
    void DrawItemText(HDC hDC, const RECT& rcItem) override;
};

// A row with one text per header column. The texts are kept packed in one buffer, since a hex
// dump holds hundreds of thousands of rows.
class CListTextElementUI : public CListLabelElementUI {
  public:
    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;
    // Column texts; a column never set answers "".
    virtual LPCTSTR GetText(int iIndex) const;
    virtual void SetText(int iIndex, LPCTSTR pstrText);
    CDuiString GetText() const override { return CListLabelElementUI::GetText(); }
    void SetText(LPCTSTR pstrText) override { CListLabelElementUI::SetText(pstrText); }
    int GetTextCount() const { return static_cast<int>(m_offsets.size()); }
    void DrawItemText(HDC hDC, const RECT& rcItem) override;

  protected:
    std::string m_cells;              // every cell's text followed by a NUL
    std::vector<uint32_t> m_offsets;  // start of each cell in m_cells
};

// An element that holds controls (a row built from a skin).
class CListContainerElementUI : public CHorizontalLayoutUI, public IListItemUI {
  public:
    CListContainerElementUI();
    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;
    UINT GetControlFlags() const override;

    int GetIndex() const override { return m_iIndex; }
    void SetIndex(int iIndex) override { m_iIndex = iIndex; }
    IListOwnerUI* GetOwner() override { return m_pOwner; }
    void SetOwner(CControlUI* pOwner) override;
    bool IsSelected() const override { return m_bSelected; }
    bool Select(bool bSelect = true, bool bTriggerEvent = true) override;
    bool IsExpanded() const override { return false; }
    bool Expand(bool = true) override { return false; }
    void DrawItemText(HDC hDC, const RECT& rcItem) override;

    bool Activate() override;
    void SetVisible(bool bVisible = true) override;
    void SetEnabled(bool bEnable = true) override;
    void DoEvent(TEventUI& event) override;
    void DoPaint(HDC hDC, const RECT& rcPaint) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void DrawItemBk(HDC hDC, const RECT& rcItem);

  protected:
    int m_iIndex = -1;
    bool m_bSelected = false;
    UINT m_uButtonState = 0;
    IListOwnerUI* m_pOwner = nullptr;
};

class CComboWnd;

// A combo box: elements are its children; the selected one's text is shown. Clicking opens the
// drop-down window ("dropdown" is sent first); choosing an element there selects it with the
// event. Up and Down keys and the wheel move the selection with the event.
class CComboUI : public CContainerUI, public IListOwnerUI {
  public:
    CComboUI();
    ~CComboUI() override;
    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;
    UINT GetControlFlags() const override;

    CDuiString GetText() const override;
    void SetEnabled(bool bEnable = true) override;
    bool Add(CControlUI* pControl) override;
    bool AddAt(CControlUI* pControl, int iIndex) override;
    bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
    bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
    void RemoveAll() override;
    bool SetItemIndex(CControlUI* pControl, int iIndex) override;

    TListInfoUI* GetListInfo() override { return &m_ListInfo; }
    int GetCurSel() const override { return m_iCurSel; }
    bool SelectItem(int iIndex, bool bTakeFocus = false, bool bTriggerEvent = true) override;
    bool Activate() override;
    // Closes an open drop-down window.
    void CloseDropDown();
    bool IsDroppedDown() const { return m_pWindow != nullptr; }
    // The drop-down window's manager while it is open (to drive it), else NULL.
    CPaintManagerUI* GetDropDownManager() const;
    CControlUI* FindControl(FINDCONTROLPROC Proc, void* pData, UINT uFlags) override;
    SIZE GetDropBoxSize() const { return m_szDropBox; }
    void SetDropBoxSize(SIZE szDropBox) { m_szDropBox = szDropBox; }

    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
    void DoEvent(TEventUI& event) override;
    void DoPaint(HDC hDC, const RECT& rcPaint) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    SIZE EstimateSize(SIZE szAvailable) override;

  protected:
    friend class CComboWnd;
    void ReindexItems();

    CComboWnd* m_pWindow = nullptr;
    int m_iCurSel = -1;
    int m_iFont = -1;
    DWORD m_dwTextColor = 0xFF000000;
    RECT m_rcTextPadding{4, 0, 4, 0};
    SIZE m_szDropBox{0, 150};
    UINT m_uButtonState = 0;
    TListInfoUI m_ListInfo;
};

}  // namespace DuiLib
