// CComboUI and its drop-down window.
#include <stdlib.h>

#include <algorithm>

#include "ui/kit.h"

namespace DuiLib {

namespace {
// Shows one selected item in a box and offers the others in a popup window. Activate creates a
// CComboWnd, which fills a list of its own with copies of the combo's visible items and keeps a
// map from list row to item index. A choice in that list arrives in Notify, which translates the
// row and calls SelectItem on the combo, and that in turn notifies the combo's own manager. The
// combo and the popup point at each other, so whichever goes first must clear the link:
// OnFinalMessage does it from the popup's side, CloseDropDown with Detach from the combo's side.
IListItemUI* AsItem(CControlUI* c) {
    return c ? static_cast<IListItemUI*>(c->GetInterface("ListItem")) : nullptr;
}
}  // namespace

// The drop-down: a popup window listing the combo's visible items; choosing one selects it in
// the combo (with the event) and closes the window.
class CComboWnd : public CWindowWnd, public INotifyUI {
  public:
    void Init(CComboUI* pOwner) {
        // Has to be set before Create, because WM_CREATE is delivered during that call and its
        // handler reads the owner to fill the list.
        m_pOwner = pOwner;
        CPaintManagerUI* ownerPm = pOwner->GetManager();
        HWND ownerWnd = ownerPm ? ownerPm->GetPaintWindow() : nullptr;
        RECT rc = pOwner->GetPos();
        // The combo's rectangle is in client coordinates of its window, while a popup is placed in
        // screen coordinates, hence the conversion of the bottom left corner.
        POINT topLeft{rc.left, rc.bottom};
        if (ownerWnd) ::ClientToScreen(ownerWnd, &topLeft);
        int rows = 0;
        for (int i = 0; i < pOwner->GetCount(); ++i)
            if (pOwner->GetItemAt(i)->IsOwnVisible()) ++rows;
        // Must agree with the fixed height given to the rows in HandleMessage.
        int rowHeight = 22;
        // The content height, capped by the drop box height, which itself counts as at least 40.
        // With a drop box of 150, five visible rows give 5 * 22 + 4 = 114 and ten rows give 224,
        // cut to 150. An empty list still gets the height of one row, 26.
        int height = std::min(std::max(1, rows) * rowHeight + 4,
                              std::max(40, static_cast<int>(pOwner->GetDropBoxSize().cy)));
        // A drop box width of zero or less means as wide as the combo.
        int width = pOwner->GetDropBoxSize().cx > 0 ? pOwner->GetDropBoxSize().cx : rc.right - rc.left;
        Create(ownerWnd, nullptr, WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, topLeft.x, topLeft.y, width,
               height);
        // The popup needs the focus because losing it is what closes the popup when the user
        // clicks elsewhere.
        if (m_hWnd) {
            ::ShowWindow(m_hWnd, SW_SHOW);
            ::SetFocus(m_hWnd);
        }
    }

    CPaintManagerUI* GetManager() { return &m_pm; }
    // After this the popup no longer reaches the combo: Notify ignores choices and OnFinalMessage
    // skips the owner.
    void Detach() { m_pOwner = nullptr; }

    void Notify(TNotifyUI& msg) override {
        if (msg.sType != DUI_MSGTYPE_ITEMSELECT || msg.pSender != m_pList || !m_pOwner) return;
        int row = static_cast<int>(msg.wParam);
        if (row < 0 || row >= static_cast<int>(m_map.size())) return;
        // Owner and item index are copied to locals before Close, so the selection that follows
        // reads no member of the closing window.
        CComboUI* owner = m_pOwner;
        int real = m_map[static_cast<size_t>(row)];
        Close(IDOK);
        owner->SelectItem(real, false, true);
    }

  protected:
    LPCTSTR GetWindowClassName() const override { return "ComboWnd"; }

    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        if (uMsg == WM_CREATE) {
            m_pm.Init(m_hWnd);
            if (m_pOwner && m_pOwner->GetManager()) {
                // The popup has a paint manager of its own, so the owner's default font is copied
                // over to make the rows match the combo.
                const TFontInfo* f = m_pOwner->GetManager()->GetDefaultFontInfo();
                m_pm.SetDefaultFont(f->sFontName.c_str(), f->iSize, f->bBold, f->bUnderline, f->bItalic);
            }
            m_pList = new CListUI;
            m_pList->GetHeader()->SetVisible(false);
            m_pList->SetBorderSize(1);
            m_pList->SetBorderColor(0xFF7A7A7A);
            m_pList->SetBkColor(0xFFFFFFFF);
            for (int i = 0; m_pOwner && i < m_pOwner->GetCount(); ++i) {
                CControlUI* item = m_pOwner->GetItemAt(i);
                if (!item->IsOwnVisible()) continue;
                // The rows are new controls carrying only text and enabled state; the combo's
                // items stay where they are. Hidden items get no row, so row and item numbers can
                // differ: with items 0, 1 and 2 and item 1 hidden, m_map is {0, 2} and row 1
                // stands for item 2.
                auto* row = new CListLabelElementUI;
                row->SetText(item->GetText().c_str());
                row->SetFixedHeight(22);
                row->SetEnabled(item->IsEnabled());
                m_pList->Add(row);
                m_map.push_back(i);
            }
            m_pm.AttachDialog(m_pList);
            m_pm.AddNotifier(this);
            // Marks the current item without asking for an event. The notifier is already
            // registered, and an itemselect at this point would make Notify close the window while
            // it is being created.
            int current = m_pOwner ? m_pOwner->GetCurSel() : -1;
            for (size_t r = 0; r < m_map.size(); ++r)
                if (m_map[r] == current) m_pList->SelectItem(static_cast<int>(r), false, false);
            return 0;
        }
        // Focus loss and Escape are taken before the paint manager sees the message, and both
        // close the popup without changing the selection.
        if (uMsg == WM_KILLFOCUS) {
            Close(IDCANCEL);
            return 0;
        }
        if (uMsg == WM_KEYDOWN && wParam == VK_ESCAPE) {
            Close(IDCANCEL);
            return 0;
        }
        LRESULT lRes = 0;
        if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
        return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }

    // Runs when the window is gone. The owner's pointer and pushed state are reset first, and the
    // object then deletes itself, so it must live on the heap and nothing may touch it afterwards.
    void OnFinalMessage(HWND) override {
        if (m_pOwner) {
            m_pOwner->m_pWindow = nullptr;
            m_pOwner->m_uButtonState &= ~UISTATE_PUSHED;
            m_pOwner->Invalidate();
        }
        delete this;
    }

  private:
    CPaintManagerUI m_pm;
    // Null once the combo has detached itself, so it is tested before each use after creation.
    CComboUI* m_pOwner = nullptr;
    CListUI* m_pList = nullptr;
    std::vector<int> m_map;  // drop-down row -> combo item index
};

CComboUI::CComboUI() {
    m_dwBackColor = 0xFFFFFFFF;
    m_ListInfo.rcTextPadding = RECT{4, 0, 4, 0};
}

// Closes the popup first, since it would otherwise keep a pointer to a destroyed combo.
CComboUI::~CComboUI() {
    CloseDropDown();
}

LPCTSTR CComboUI::GetClass() const {
    return "Combo";
}

void* CComboUI::GetInterface(LPCTSTR pstrName) {
    if (StrEqNoCase(pstrName, "Combo")) return static_cast<CComboUI*>(this);
    if (StrEqNoCase(pstrName, "IListOwner")) return static_cast<IListOwnerUI*>(this);
    return CContainerUI::GetInterface(pstrName);
}

UINT CComboUI::GetControlFlags() const {
    return IsEnabled() ? UIFLAG_TABSTOP : 0u;
}

// The text of the selected item, or the combo's own text while nothing is selected.
CDuiString CComboUI::GetText() const {
    if (m_iCurSel < 0) return m_sText;
    CControlUI* c = GetItemAt(m_iCurSel);
    return c ? c->GetText() : m_sText;
}

void CComboUI::SetEnabled(bool bEnable) {
    CContainerUI::SetEnabled(bEnable);
    // Tests the resulting state rather than the argument. A combo that ends up disabled must not
    // keep an open list from which items can still be chosen.
    if (!IsEnabled()) {
        m_uButtonState = 0;
        CloseDropDown();
    }
}

// Each item stores its own position, so this has to follow every insertion, removal and move.
void CComboUI::ReindexItems() {
    for (int i = 0; i < GetCount(); ++i)
        if (IListItemUI* item = AsItem(GetItemAt(i))) item->SetIndex(i);
}

bool CComboUI::Add(CControlUI* pControl) {
    return AddAt(pControl, GetCount());
}

bool CComboUI::AddAt(CControlUI* pControl, int iIndex) {
    if (!pControl) return false;
    // The owner is set before the base class inserts the item, so it is known by the time the
    // manager initialises the control.
    if (IListItemUI* item = AsItem(pControl)) item->SetOwner(this);
    if (!CContainerUI::AddAt(pControl, iIndex)) return false;
    ReindexItems();
    if (m_iCurSel >= iIndex && m_iCurSel >= 0 && GetItemAt(m_iCurSel) != pControl) {
        // the selected item moved one down
        if (iIndex <= m_iCurSel && iIndex < GetCount() - 1) ++m_iCurSel;
    }
    return true;
}

bool CComboUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
    // The index is taken before removal, as the control can no longer be looked up, and may be
    // deleted, afterwards. With item 3 selected, removing item 1 moves the selection to 2, and
    // removing item 3 itself leaves -1 without sending an event.
    int index = GetItemIndex(pControl);
    if (index < 0) return false;
    if (!CContainerUI::Remove(pControl, bDoNotDestroy)) return false;
    ReindexItems();
    if (m_iCurSel == index)
        m_iCurSel = -1;
    else if (m_iCurSel > index)
        --m_iCurSel;
    Invalidate();
    return true;
}

bool CComboUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
    CControlUI* c = GetItemAt(iIndex);
    return c ? Remove(c, bDoNotDestroy) : false;
}

void CComboUI::RemoveAll() {
    m_iCurSel = -1;
    CContainerUI::RemoveAll();
    Invalidate();
}

bool CComboUI::SetItemIndex(CControlUI* pControl, int iIndex) {
    // The selection follows the control, not the number: the pointer is remembered across the move
    // and its new index looked up afterwards.
    CControlUI* selected = GetItemAt(m_iCurSel);
    if (!CContainerUI::SetItemIndex(pControl, iIndex)) return false;
    ReindexItems();
    if (selected) m_iCurSel = GetItemIndex(selected);
    return true;
}

// Choosing the current index again succeeds without an event. A negative index clears the
// selection, answers false and sends no itemselect from the combo. A successful change sends the
// new index in wParam and the previous one, or -1, in lParam.
bool CComboUI::SelectItem(int iIndex, bool bTakeFocus, bool bTriggerEvent) {
    if (iIndex == m_iCurSel) return true;
    int old = m_iCurSel;
    if (m_iCurSel >= 0) {
        if (IListItemUI* prev = AsItem(GetItemAt(m_iCurSel))) prev->Select(false, bTriggerEvent);
        m_iCurSel = -1;
    }
    if (iIndex < 0) {
        Invalidate();
        return false;
    }
    CControlUI* c = GetItemAt(iIndex);
    IListItemUI* item = AsItem(c);
    if (!c || !item || !c->IsEnabled()) return false;
    m_iCurSel = iIndex;
    item->Select(true, bTriggerEvent);
    if (bTakeFocus) SetFocus();
    Invalidate();
    if (m_pManager && bTriggerEvent)
        m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, static_cast<WPARAM>(m_iCurSel), old);
    return true;
}

bool CComboUI::Activate() {
    if (!CControlUI::Activate()) return false;
    if (m_pWindow) return true;
    // "dropdown" first, so a handler can refill the items the window then shows.
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_DROPDOWN);
    // Checked again because the dropdown handler may have hidden or disabled the combo.
    if (!IsVisible() || !IsEnabled()) return true;
    m_pWindow = new CComboWnd;
    m_pWindow->Init(this);
    if (!m_pWindow->GetHWND()) {
        delete m_pWindow;
        m_pWindow = nullptr;
    }
    Invalidate();
    return true;
}

void CComboUI::CloseDropDown() {
    if (!m_pWindow) return;
    CComboWnd* w = m_pWindow;
    // The link is cut on both sides before the window is destroyed. OnFinalMessage then finds no
    // owner and leaves the combo alone, which matters when this is called from the destructor.
    m_pWindow = nullptr;
    w->Detach();
    if (w->GetHWND() && ::IsWindow(w->GetHWND()))
        ::DestroyWindow(w->GetHWND());  // its final message deletes it
    else
        delete w;
}

CPaintManagerUI* CComboUI::GetDropDownManager() const {
    return m_pWindow ? m_pWindow->GetManager() : nullptr;
}

void CComboUI::SetPos(RECT rc, bool bNeedInvalidate) {
    // The items live in the drop-down; the combo itself shows only the selection.
    CControlUI::SetPos(rc, bNeedInvalidate);
}

SIZE CComboUI::EstimateSize(SIZE szAvailable) {
    // Without a fixed height the combo takes the font size plus 12, so a 12 point size value gives
    // 24.
    if (m_cxyFixed.cy == 0) {
        const TFontInfo* f = m_pManager ? m_pManager->GetDefaultFontInfo() : nullptr;
        return SIZE{m_cxyFixed.cx, (f ? f->iSize : 12) + 12};
    }
    return CControlUI::EstimateSize(szAvailable);
}

CControlUI* CComboUI::FindControl(FINDCONTROLPROC Proc, void* pData, UINT uFlags) {
    // The items are not laid out inside the combo, so a hit test stops at the combo itself. Other
    // searches, such as those by name, still go through the items.
    if (uFlags & UIFIND_HITTEST) return CControlUI::FindControl(Proc, pData, uFlags);
    return CContainerUI::FindControl(Proc, pData, uFlags);
}

void CComboUI::DoEvent(TEventUI& event) {
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (m_pParent) m_pParent->DoEvent(event);
        return;
    }
    // Selects the next visible and enabled item in the given direction and does nothing at the end
    // of the list. With no selection, -1, a step down starts at item 0, while a step up starts at
    // -2 and ends at once.
    auto step = [&](int dir) {
        for (int i = m_iCurSel + dir; i >= 0 && i < GetCount(); i += dir) {
            CControlUI* c = GetItemAt(i);
            if (c->IsOwnVisible() && c->IsEnabled()) {
                SelectItem(i, false, true);
                return;
            }
        }
    };
    switch (event.Type) {
        case UIEVENT_SETFOCUS:
        case UIEVENT_KILLFOCUS:
            CControlUI::DoEvent(event);
            return;
        case UIEVENT_BUTTONDOWN:
            if (IsEnabled()) {
                m_uButtonState |= UISTATE_PUSHED;
                Activate();
            }
            return;
        case UIEVENT_BUTTONUP:
            return;
        case UIEVENT_KEYDOWN:
            if (event.chKey == VK_UP) {
                step(-1);
                return;
            }
            if (event.chKey == VK_DOWN) {
                step(+1);
                return;
            }
            if (event.chKey == VK_RETURN) {
                Activate();
                return;
            }
            break;
        case UIEVENT_SCROLLWHEEL:
            // wParam is unsigned, so it is cast back to a signed value to tell the directions
            // apart. Each wheel event moves one item, whatever the size of the turn.
            step(static_cast<intptr_t>(event.wParam) > 0 ? -1 : +1);
            return;
        case UIEVENT_MOUSEENTER:
            m_uButtonState |= UISTATE_HOT;
            Invalidate();
            return;
        case UIEVENT_MOUSELEAVE:
            m_uButtonState &= ~UISTATE_HOT;
            Invalidate();
            return;
        default:
            break;
    }
    CControlUI::DoEvent(event);
}

void CComboUI::DoPaint(HDC hDC, const RECT& rcPaint) {
    if (!IntersectRect(&m_rcPaint, &rcPaint, &m_rcItem)) return;
    CRenderClip clip(hDC, m_rcPaint);
    PaintBkColor(hDC);
    PaintBkImage(hDC);
    RECT text = m_rcItem;
    text.left += m_rcTextPadding.left;
    // Keeps 16 pixels free on the right for the arrow, which is centred 10 pixels from the edge.
    text.right -= m_rcTextPadding.right + 16;
    CDuiString shown = GetText();
    DWORD color = IsEnabled() ? m_dwTextColor : 0xFFA0A0A0;
    CRenderEngine::DrawText(hDC, m_pManager, text, shown.c_str(), color, m_iFont,
                            DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    // The drop-down arrow.
    int cx = m_rcItem.right - 10, cy = (m_rcItem.top + m_rcItem.bottom) / 2;
    // Four one-pixel rows, 8, 6, 4 and 2 wide, form a triangle that points down.
    for (int i = 0; i < 4; ++i)
        CRenderEngine::DrawColor(hDC, RECT{cx - 4 + i, cy - 2 + i, cx + 4 - i, cy - 1 + i}, color);
    if (m_nBorderSize > 0)
        PaintBorder(hDC);
    else
        CRenderEngine::DrawRect(hDC, m_rcItem, 1, (m_uButtonState & UISTATE_HOT) ? 0xFF3C8CDC : 0xFFB4B4B4);
}

void CComboUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    const char* name = pstrName ? pstrName : "";
    const char* v = pstrValue ? pstrValue : "";
    // Order matters in this chain: itemtextcolor and itemfont must be tested before the "item"
    // prefix, which swallows the remaining item attributes. Names in that last group are accepted
    // without effect and do not reach the base class.
    if (strcmp(name, "dropboxsize") == 0)
        SetDropBoxSize(ParseSize(v));
    else if (strcmp(name, "textpadding") == 0)
        m_rcTextPadding = ParseRect(v);
    else if (strcmp(name, "font") == 0)
        m_iFont = atoi(v);
    else if (strcmp(name, "textcolor") == 0)
        m_dwTextColor = ParseColor(v);
    else if (strcmp(name, "itemtextcolor") == 0)
        m_ListInfo.dwTextColor = ParseColor(v);
    else if (strcmp(name, "itemfont") == 0)
        m_ListInfo.nFont = atoi(v);
    else if (strncmp(name, "item", 4) == 0 || strcmp(name, "normalimage") == 0 ||
             strcmp(name, "hotimage") == 0 || strcmp(name, "pushedimage") == 0 ||
             strcmp(name, "disabledimage") == 0 || strcmp(name, "dropbox") == 0)
        return;
    else
        CContainerUI::SetAttribute(pstrName, pstrValue);
}

}  // namespace DuiLib
