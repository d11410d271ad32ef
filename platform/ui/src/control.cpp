// CControlUI: attributes, state, layout hooks, events and painting of the base control.
#include "ui/control.h"

#include <stdlib.h>

#include "ui/paint_manager.h"
#include "ui/render.h"

namespace DuiLib {

CControlUI::CControlUI() = default;

CControlUI::~CControlUI() {
    OnDestroy(this);
    if (m_pManager) m_pManager->ReapObjects(this);
}

void CControlUI::SetName(LPCTSTR pstrName) {
    m_sName = pstrName ? pstrName : "";
    if (m_pManager) m_pManager->AddNameToRegistry(this);
}

LPCTSTR CControlUI::GetClass() const {
    return "Control";
}

void* CControlUI::GetInterface(LPCTSTR pstrName) {
    if (StrEqNoCase(pstrName, "Control")) return this;
    return nullptr;
}

bool CControlUI::Activate() {
    return IsVisible() && IsEnabled();
}

void CControlUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
    m_pManager = pManager;
    m_pParent = pParent;
    if (bInit && m_pParent) Init();
}

void CControlUI::SetText(LPCTSTR pstrText) {
    const char* text = pstrText ? pstrText : "";
    if (m_sText == text) return;
    m_sText = text;
    Invalidate();
}

void CControlUI::SetBkColor(DWORD dwColor) {
    m_dwBackColor = dwColor;
    Invalidate();
}
void CControlUI::SetBkColor2(DWORD dwColor) {
    m_dwBackColor2 = dwColor;
    Invalidate();
}
void CControlUI::SetBkImage(LPCTSTR pStrImage) {
    m_sBkImage = pStrImage;
    Invalidate();
}
void CControlUI::SetBorderColor(DWORD dwColor) {
    m_dwBorderColor = dwColor;
    Invalidate();
}
void CControlUI::SetFocusBorderColor(DWORD dwColor) {
    m_dwFocusBorderColor = dwColor;
    Invalidate();
}
void CControlUI::SetBorderSize(int nSize) {
    m_nBorderSize = nSize < 0 ? 0 : nSize;
    Invalidate();
}
void CControlUI::SetBorderRound(SIZE cxyRound) {
    m_cxyBorderRound = cxyRound;
    Invalidate();
}

void CControlUI::SetPos(RECT rc, bool bNeedInvalidate) {
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    bool sizeChanged = (rc.right - rc.left) != GetWidth() || (rc.bottom - rc.top) != GetHeight();
    if (bNeedInvalidate && !(rc == m_rcItem)) Invalidate();
    m_rcItem = rc;
    m_bUpdateNeeded = false;
    if (bNeedInvalidate) Invalidate();
    if (sizeChanged && !OnSize.IsEmpty()) OnSize(this);
}

void CControlUI::Move(int dx, int dy) {
    m_rcItem.left += dx;
    m_rcItem.right += dx;
    m_rcItem.top += dy;
    m_rcItem.bottom += dy;
}

void CControlUI::SetPadding(RECT rcPadding) {
    m_rcPadding = rcPadding;
    NeedParentUpdate();
}
void CControlUI::SetFixedXY(SIZE szXY) {
    m_cXY = szXY;
    NeedParentUpdate();
}
void CControlUI::SetFixedWidth(int cx) {
    if (cx < 0) return;
    m_cxyFixed.cx = cx;
    NeedParentUpdate();
}
void CControlUI::SetFixedHeight(int cy) {
    if (cy < 0) return;
    m_cxyFixed.cy = cy;
    NeedParentUpdate();
}
void CControlUI::SetMinWidth(int cx) {
    if (cx < 0) return;
    m_cxyMin.cx = cx;
    NeedParentUpdate();
}
void CControlUI::SetMaxWidth(int cx) {
    if (cx < 0) return;
    m_cxyMax.cx = cx;
    NeedParentUpdate();
}
void CControlUI::SetMinHeight(int cy) {
    if (cy < 0) return;
    m_cxyMin.cy = cy;
    NeedParentUpdate();
}
void CControlUI::SetMaxHeight(int cy) {
    if (cy < 0) return;
    m_cxyMax.cy = cy;
    NeedParentUpdate();
}

void CControlUI::SetToolTip(LPCTSTR pstrText) {
    m_sToolTip = pstrText ? pstrText : "";
}

CDuiString CControlUI::GetVirtualWnd() const {
    if (!m_sVirtualWnd.empty()) return m_sVirtualWnd;
    return m_pParent ? m_pParent->GetVirtualWnd() : CDuiString();
}

void CControlUI::SetVisible(bool bVisible) {
    if (m_bVisible == bVisible) return;
    bool wasShown = IsVisible();
    m_bVisible = bVisible;
    if (m_bFocused && !bVisible && m_pManager) m_pManager->SetFocus(nullptr);
    if (IsVisible() != wasShown) NeedParentUpdate();
}

void CControlUI::SetInternVisible(bool bVisible) {
    m_bInternVisible = bVisible;
    if (!bVisible && m_bFocused && m_pManager) m_pManager->SetFocus(nullptr);
}

void CControlUI::SetEnabled(bool bEnable) {
    if (m_bEnabled == bEnable) return;
    m_bEnabled = bEnable;
    if (!bEnable && m_bFocused && m_pManager) m_pManager->SetFocus(nullptr);
    Invalidate();
}

void CControlUI::SetFocus() {
    if (m_pManager) m_pManager->SetFocus(this);
}

void CControlUI::SetFloat(bool bFloat) {
    if (m_bFloat == bFloat) return;
    m_bFloat = bFloat;
    NeedParentUpdate();
}

void CControlUI::AddCustomAttribute(LPCTSTR pstrName, LPCTSTR pstrAttr) {
    if (!pstrName || !*pstrName) return;
    for (auto& a : m_customAttributes) {
        if (a.first == pstrName) {
            a.second = pstrAttr ? pstrAttr : "";
            return;
        }
    }
    m_customAttributes.emplace_back(pstrName, pstrAttr ? pstrAttr : "");
}

LPCTSTR CControlUI::GetCustomAttribute(LPCTSTR pstrName) const {
    if (!pstrName) return nullptr;
    for (auto& a : m_customAttributes)
        if (a.first == pstrName) return a.second.c_str();
    return nullptr;
}

bool CControlUI::RemoveCustomAttribute(LPCTSTR pstrName) {
    for (auto it = m_customAttributes.begin(); it != m_customAttributes.end(); ++it) {
        if (it->first == (pstrName ? pstrName : "")) {
            m_customAttributes.erase(it);
            return true;
        }
    }
    return false;
}

void CControlUI::RemoveAllCustomAttribute() {
    m_customAttributes.clear();
}

CControlUI* CControlUI::FindControl(FINDCONTROLPROC Proc, void* pData, UINT uFlags) {
    if ((uFlags & UIFIND_VISIBLE) && !IsVisible()) return nullptr;
    if ((uFlags & UIFIND_ENABLED) && !IsEnabled()) return nullptr;
    if ((uFlags & UIFIND_HITTEST) && (!m_bMouseEnabled || !PtInRect(&m_rcItem, *static_cast<POINT*>(pData))))
        return nullptr;
    return Proc(this, pData);
}

void CControlUI::Invalidate() {
    if (!IsVisible() || !m_pManager) return;
    RECT rc = m_rcItem;
    for (CControlUI* p = m_pParent; p; p = p->GetParent()) {
        RECT parentRect = p->GetPos();
        if (!IntersectRect(&rc, &rc, &parentRect)) return;
    }
    m_pManager->Invalidate(rc);
}

void CControlUI::NeedUpdate() {
    if (!IsVisible()) return;
    m_bUpdateNeeded = true;
    Invalidate();
    if (m_pManager) m_pManager->NeedUpdate();
}

void CControlUI::NeedParentUpdate() {
    if (m_pParent) {
        m_pParent->NeedUpdate();
        m_pParent->Invalidate();
    } else {
        NeedUpdate();
    }
    if (m_pManager) m_pManager->NeedUpdate();
}

void CControlUI::Init() {
    DoInit();
    if (!OnInit.IsEmpty()) OnInit(this);
}

void CControlUI::Event(TEventUI& event) {
    if (OnEvent.IsEmpty() || OnEvent(&event)) DoEvent(event);
}

void CControlUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UIEVENT_SETCURSOR:
            return;
        case UIEVENT_SETFOCUS:
            m_bFocused = true;
            Invalidate();
            return;
        case UIEVENT_KILLFOCUS:
            m_bFocused = false;
            Invalidate();
            return;
        case UIEVENT_TIMER:
            if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TIMER, event.wParam, event.lParam);
            return;
        case UIEVENT_CONTEXTMENU:
            if (IsContextMenuUsed() && m_pManager) {
                m_pManager->SendNotify(this, DUI_MSGTYPE_MENU, event.wParam, event.lParam);
                return;
            }
            break;
        default:
            break;
    }
    if (m_pParent) m_pParent->DoEvent(event);
}

void CControlUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    const char* name = pstrName ? pstrName : "";
    const char* value = pstrValue ? pstrValue : "";
    auto is = [&](const char* n) { return strcmp(name, n) == 0; };
    if (is("pos")) {
        RECT rc = ParseRect(value);
        m_rcFloat = rc;
        m_cXY = SIZE{rc.left, rc.top};
        m_cxyFixed = SIZE{rc.right - rc.left > 0 ? rc.right - rc.left : 0,
                          rc.bottom - rc.top > 0 ? rc.bottom - rc.top : 0};
        NeedParentUpdate();
    } else if (is("padding")) {
        SetPadding(ParseRect(value));
    } else if (is("bkcolor") || is("bkcolor1")) {
        SetBkColor(ParseColor(value));
    } else if (is("bkcolor2")) {
        SetBkColor2(ParseColor(value));
    } else if (is("bordercolor")) {
        SetBorderColor(ParseColor(value));
    } else if (is("focusbordercolor")) {
        SetFocusBorderColor(ParseColor(value));
    } else if (is("bordersize")) {
        SetBorderSize(atoi(value));
    } else if (is("borderround")) {
        SetBorderRound(ParseSize(value));
    } else if (is("bkimage")) {
        SetBkImage(value);
    } else if (is("width")) {
        SetFixedWidth(atoi(value));
    } else if (is("height")) {
        SetFixedHeight(atoi(value));
    } else if (is("minwidth")) {
        SetMinWidth(atoi(value));
    } else if (is("minheight")) {
        SetMinHeight(atoi(value));
    } else if (is("maxwidth")) {
        SetMaxWidth(atoi(value));
    } else if (is("maxheight")) {
        SetMaxHeight(atoi(value));
    } else if (is("name")) {
        SetName(value);
    } else if (is("text")) {
        SetText(value);
    } else if (is("tooltip")) {
        SetToolTip(value);
    } else if (is("userdata")) {
        SetUserData(value);
    } else if (is("enabled")) {
        SetEnabled(ParseBool(value));
    } else if (is("mouse")) {
        SetMouseEnabled(ParseBool(value));
    } else if (is("keyboard")) {
        SetKeyboardEnabled(ParseBool(value));
    } else if (is("visible")) {
        SetVisible(ParseBool(value));
    } else if (is("float")) {
        SetFloat(ParseBool(value));
    } else if (is("shortcut")) {
        SetShortcut(value[0]);
    } else if (is("menu")) {
        SetContextMenuUsed(ParseBool(value));
    } else if (is("virtualwnd")) {
        SetVirtualWnd(value);
    } else {
        AddCustomAttribute(name, value);
    }
}

CControlUI* CControlUI::ApplyAttributeList(LPCTSTR pstrList) {
    const char* p = pstrList ? pstrList : "";
    while (*p) {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
        const char* nameStart = p;
        while (*p && *p != '=' && *p != ' ') ++p;
        std::string name(nameStart, p);
        while (*p == ' ') ++p;
        if (*p != '=') break;
        ++p;
        while (*p == ' ') ++p;
        char quote = *p;
        if (quote != '"' && quote != '\'') break;
        ++p;
        const char* valueStart = p;
        while (*p && *p != quote) ++p;
        std::string value(valueStart, p);
        if (*p) ++p;
        if (!name.empty()) SetAttribute(name.c_str(), value.c_str());
    }
    return this;
}

SIZE CControlUI::EstimateSize(SIZE /*szAvailable*/) {
    return m_cxyFixed;
}

void CControlUI::DoPaint(HDC hDC, const RECT& rcPaint) {
    if (!IntersectRect(&m_rcPaint, &rcPaint, &m_rcItem)) return;
    PaintBkColor(hDC);
    PaintBkImage(hDC);
    PaintStatusImage(hDC);
    PaintText(hDC);
    PaintBorder(hDC);
}

void CControlUI::PaintBkColor(HDC hDC) {
    if (m_dwBackColor == 0) return;
    if (m_dwBackColor2 != 0)
        CRenderEngine::DrawGradient(hDC, m_rcItem, m_dwBackColor, m_dwBackColor2, true);
    else
        CRenderEngine::DrawColor(hDC, m_rcPaint, m_dwBackColor);
}

void CControlUI::PaintBkImage(HDC hDC) {
    if (!m_sBkImage.empty()) DrawImage(hDC, m_sBkImage.c_str());
}

void CControlUI::PaintStatusImage(HDC /*hDC*/) {}
void CControlUI::PaintText(HDC /*hDC*/) {}

void CControlUI::PaintBorder(HDC hDC) {
    if (m_nBorderSize <= 0) return;
    DWORD color = (m_bFocused && m_dwFocusBorderColor) ? m_dwFocusBorderColor : m_dwBorderColor;
    if (color == 0) return;
    if (m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0)
        CRenderEngine::DrawRoundRect(hDC, m_rcItem, m_nBorderSize, m_cxyBorderRound.cx, m_cxyBorderRound.cy,
                                     color);
    else
        CRenderEngine::DrawRect(hDC, m_rcItem, m_nBorderSize, color);
}

bool CControlUI::DrawImage(HDC hDC, LPCTSTR pStrImage, LPCTSTR pStrModify) {
    return CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, m_rcPaint, pStrImage, pStrModify);
}

}  // namespace DuiLib
