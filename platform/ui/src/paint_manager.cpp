// CPaintManagerUI: registry, notifications, focus, option groups, fonts and layout of a window's tree.
#include "ui/paint_manager.h"

#include <cairo.h>

#include <algorithm>

#include "dispatch_scope.h"
#include "platform/clock.h"
#include "platform/module.h"
#include "ui/render.h"
#include "ui/screen.h"

namespace DuiLib {

namespace {

// Skin locations, set by the UI thread before windows are built (the kit's static settings).
struct SkinPaths {
    // These stay in the normalized form that NormalizeFolder gives, and an empty string means "not
    // set", which makes the getters fall back.
    CDuiString instance;
    CDuiString resource;
    void* instanceHandle = nullptr;
};
SkinPaths& Paths() {
    static SkinPaths paths;
    return paths;
}

// Backslashes become slashes and a missing final slash is added, so callers can append a file name
// directly: "skin\main" becomes "skin/main/". Null or empty input stays empty, so the result still
// reads as "not set".
CDuiString NormalizeFolder(const char* path) {
    CDuiString p = path ? path : "";
    for (auto& c : p)
        if (c == '\\') c = '/';
    if (!p.empty() && p.back() != '/') p += '/';
    return p;
}

CControlUI* FindByPoint(CControlUI* pThis, void* pData) {
    RECT pos = pThis->GetPos();
    return PtInRect(&pos, *static_cast<POINT*>(pData)) ? pThis : nullptr;
}

// pData has to be a non-null C string. Controls without a name never match, and case is ignored.
CControlUI* FindByName(CControlUI* pThis, void* pData) {
    const char* name = static_cast<const char*>(pData);
    const CDuiString& own = pThis->GetName();
    return (!own.empty() && StrEqNoCase(own.c_str(), name)) ? pThis : nullptr;
}

struct RegisterData {
    CPaintManagerUI* pm;
};
// Always returns null, so no control counts as a match and the walk started by InitControls is
// used only for its side effect on each control.
CControlUI* RegisterProc(CControlUI* pThis, void* pData) {
    static_cast<RegisterData*>(pData)->pm->AddNameToRegistry(pThis);
    return nullptr;
}

}  // namespace

CPaintManagerUI::CPaintManagerUI() {
    m_DefaultFont.sFontName = "WenQuanYi Micro Hei";
    m_DefaultFont.iSize = 12;
}

// Timers are stopped while the window handle is still at hand, then the parked controls are
// deleted, then the tree. The manager owns both the parked controls and the root.
CPaintManagerUI::~CPaintManagerUI() {
    HideToolTip();
    for (auto& t : m_aTimers)
        if (m_hWndPaint) ::KillTimer(m_hWndPaint, t.uWinTimer);
    m_aTimers.clear();
    for (CControlUI* c : m_aDelayedCleanup) delete c;
    m_aDelayedCleanup.clear();
    // The member is cleared before the delete, so a manager method called while the tree is being
    // destroyed sees no root instead of a half-destroyed one.
    CControlUI* root = m_pRoot;
    m_pRoot = nullptr;
    delete root;
    ReleaseSurface();
}

void CPaintManagerUI::Init(HWND hWnd, LPCTSTR pstrName) {
    m_hWndPaint = hWnd;
    m_sName = pstrName ? pstrName : "";
}

void CPaintManagerUI::SetInstance(void* hInstance) {
    Paths().instanceHandle = hInstance;
}

void* CPaintManagerUI::GetInstance() {
    return Paths().instanceHandle;
}

CDuiString CPaintManagerUI::GetInstancePath() {
    if (Paths().instance.empty()) return NormalizeFolder(vd_program_dir().c_str());
    return Paths().instance;
}

void CPaintManagerUI::SetInstancePath(LPCTSTR pstrPath) {
    Paths().instance = NormalizeFolder(pstrPath);
}

CDuiString CPaintManagerUI::GetResourcePath() {
    if (Paths().resource.empty()) return GetInstancePath();
    return Paths().resource;
}

// A relative folder is joined to the instance path of this moment, so a later SetInstancePath does
// not move it. With instance path "/opt/app/", "skin" is stored as "/opt/app/skin/". An empty path
// makes GetResourcePath fall back to the instance path again.
void CPaintManagerUI::SetResourcePath(LPCTSTR pStrPath) {
    CDuiString p = NormalizeFolder(pStrPath);
    if (!p.empty() && p[0] != '/') p = GetInstancePath() + p;
    Paths().resource = p;
}

// Absolute paths come back unchanged apart from their slashes, and others are put under the
// resource folder. Null or empty input gives the resource folder itself.
CDuiString CPaintManagerUI::ResolveResourceFile(LPCTSTR pstrFile) {
    CDuiString f = pstrFile ? pstrFile : "";
    for (auto& c : f)
        if (c == '\\') c = '/';
    if (!f.empty() && f[0] == '/') return f;
    return GetResourcePath() + f;
}

// Focus, hover, click and key targets are dropped first, because they may point into the previous
// tree. The first-layout flag is armed again, so the next UpdateLayout sends the window-init
// notification for the new root.
bool CPaintManagerUI::AttachDialog(CControlUI* pControl) {
    if (!pControl) return false;
    m_pFocus = m_pEventHover = m_pEventClick = m_pEventKey = nullptr;
    m_pRoot = pControl;
    m_bUpdateNeeded = true;
    m_bFirstLayout = true;
    return InitControls(pControl, nullptr);
}

// The manager is set first, then Init runs, and names are collected last, so named controls that
// Init adds to the tree are registered as well. Init is called only for a control without any
// parent, that is, for the top of a tree.
bool CPaintManagerUI::InitControls(CControlUI* pControl, CControlUI* pParent) {
    if (!pControl) return false;
    pControl->SetManager(this, pParent ? pParent : pControl->GetParent(), true);
    if (!pParent && !pControl->GetParent()) pControl->Init();
    RegisterData data{this};
    pControl->FindControl(RegisterProc, &data, UIFIND_ALL);
    return true;
}

// Two maps are kept in step: m_mNameHash goes from name to control for lookups, and m_mRegistered
// goes from control to the name it was registered under. The second one lets ReapObjects remove
// the right entry even if the control has since been renamed. A control that finds its name taken
// enters neither map.
void CPaintManagerUI::AddNameToRegistry(CControlUI* pControl) {
    const CDuiString& name = pControl->GetName();
    if (name.empty() || m_mRegistered.count(pControl)) return;
    // The first control of a name keeps it, also after it is renamed.
    if (m_mNameHash.emplace(name, pControl).second) m_mRegistered.emplace(pControl, name);
}

// Removes the manager's event, focus, tooltip, root, timer and name references to this one
// control, without deleting it. Children are not visited; AddDelayedCleanup walks a subtree to
// reach them.
void CPaintManagerUI::ReapObjects(CControlUI* pControl) {
    if (!pControl) return;
    if (m_pEventKey == pControl) m_pEventKey = nullptr;
    if (m_pEventHover == pControl) m_pEventHover = nullptr;
    if (m_pToolTipFor == pControl) {
        HideToolTip();
        m_pToolTipFor = nullptr;
    }
    if (m_pEventClick == pControl) m_pEventClick = nullptr;
    if (m_pFocus == pControl) m_pFocus = nullptr;
    if (m_pRoot == pControl) m_pRoot = nullptr;
    if (!m_aTimers.empty()) KillTimer(pControl);
    auto reg = m_mRegistered.find(pControl);
    if (reg == m_mRegistered.end()) return;
    auto it = m_mNameHash.find(reg->second);
    // The name entry is erased only if it still belongs to this control, so another control's
    // registration under that name survives.
    if (it != m_mNameHash.end() && it->second == pControl) m_mNameHash.erase(it);
    m_mRegistered.erase(reg);
}

static CControlUI* ReapProc(CControlUI* pThis, void* pData) {
    static_cast<CPaintManagerUI*>(pData)->ReapObjects(pThis);
    return nullptr;
}

// Takes ownership of a control that may still be on the call stack, for example when its own event
// handler removes it. The subtree is reaped while its links are intact, then the control loses its
// parent and waits for EndDispatch or the destructor. Each control may be handed over only once,
// since every entry in the list is deleted.
void CPaintManagerUI::AddDelayedCleanup(CControlUI* pControl) {
    if (!pControl) return;
    pControl->FindControl(ReapProc, this, UIFIND_ALL);
    pControl->SetManager(this, nullptr, false);
    m_aDelayedCleanup.push_back(pControl);
}

// Dispatches nest, and only the end of the outermost one deletes. With depth 2, the first call
// brings it to 1 and returns, and the second brings it to 0 and empties the list.
void CPaintManagerUI::EndDispatch() {
    if (--m_nDispatchDepth > 0) return;
    while (!m_aDelayedCleanup.empty()) {
        std::vector<CControlUI*> pending;
        // Destructors may queue further controls. Swapping the list out keeps this iteration
        // valid, and the outer loop picks up whatever was added meanwhile.
        pending.swap(m_aDelayedCleanup);
        for (CControlUI* c : pending) delete c;
    }
}

// Looks only in the name registry, so a control whose name was already taken is not found here.
// FindSubControlByName walks the tree instead.
CControlUI* CPaintManagerUI::FindControl(LPCTSTR pstrName) const {
    if (!pstrName) return nullptr;
    auto it = m_mNameHash.find(pstrName);
    return it == m_mNameHash.end() ? nullptr : it->second;
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const {
    if (!m_pRoot) return nullptr;
    return m_pRoot->FindControl(FindByPoint, &pt, UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}

// A null parent means the whole tree, as in the other FindSubControl methods. With no root either,
// the result is null.
CControlUI* CPaintManagerUI::FindSubControlByPoint(CControlUI* pParent, POINT pt) const {
    if (!pParent) pParent = m_pRoot;
    if (!pParent) return nullptr;
    return pParent->FindControl(FindByPoint, &pt, UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* pParent, LPCTSTR pstrName) const {
    if (!pParent) pParent = m_pRoot;
    if (!pParent || !pstrName || !*pstrName) return nullptr;
    return pParent->FindControl(FindByName, const_cast<char*>(pstrName), UIFIND_ALL);
}

// iIndex counts from zero among the controls of the class, in the order in which the tree is
// walked.
CControlUI* CPaintManagerUI::FindSubControlByClass(CControlUI* pParent, LPCTSTR pstrClass, int iIndex) {
    if (!pParent) pParent = m_pRoot;
    if (!pParent || !pstrClass) return nullptr;
    struct Data {
        const char* cls;
        int index;
    } data{pstrClass, iIndex};
    return pParent->FindControl(
        [](CControlUI* c, void* p) -> CControlUI* {
            auto* d = static_cast<Data*>(p);
            if (!StrEqNoCase(c->GetClass(), d->cls)) return nullptr;
            // The counter is compared before it drops. With index 1, the first match compares 1
            // and leaves 0, and the second match compares 0 and is returned.
            return d->index-- == 0 ? c : nullptr;
        },
        &data, UIFIND_ALL);
}

// A notifier is listed once at most, so it cannot get the same message twice through double
// registration. The manager only stores the pointer and never deletes it, so its owner must remove
// it before it dies.
bool CPaintManagerUI::AddNotifier(INotifyUI* pNotifier) {
    if (!pNotifier || std::find(m_aNotifiers.begin(), m_aNotifiers.end(), pNotifier) != m_aNotifiers.end())
        return false;
    m_aNotifiers.push_back(pNotifier);
    return true;
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* pNotifier) {
    auto it = std::find(m_aNotifiers.begin(), m_aNotifiers.end(), pNotifier);
    if (it == m_aNotifiers.end()) return false;
    m_aNotifiers.erase(it);
    return true;
}

// Delivery is synchronous whatever bAsync says: the sender's own OnNotify runs first, then the
// registered notifiers in the order they were added. The caller's Msg is filled in on the way,
// with mouse position and timestamp overwritten and the virtual window taken from the sender only
// if it is empty.
void CPaintManagerUI::SendNotify(TNotifyUI& Msg, bool /*bAsync*/) {
    // Handlers may retire the sender through AddDelayedCleanup. While the dispatch depth is above
    // zero nothing in that list is deleted, so Msg.pSender stays usable for the notifiers that
    // follow.
    DispatchScope scope(this);
    Msg.ptMouse = m_ptLastMousePos;
    // Only the low 32 bits of the tick count are kept, so timestamps wrap and should be compared
    // by unsigned difference.
    Msg.dwTimestamp = static_cast<DWORD>(vd_tick_ms());
    if (Msg.pSender) {
        if (Msg.sVirtualWnd.empty()) Msg.sVirtualWnd = Msg.pSender->GetVirtualWnd();
        if (!Msg.pSender->OnNotify.IsEmpty()) Msg.pSender->OnNotify(&Msg);
    }
    // Notifiers added meanwhile are reached too; removed ones are skipped.
    for (size_t i = 0; i < m_aNotifiers.size(); ++i) m_aNotifiers[i]->Notify(Msg);
}

void CPaintManagerUI::SendNotify(CControlUI* pControl, LPCTSTR pstrMessage, WPARAM wParam, LPARAM lParam,
                                 bool bAsync) {
    TNotifyUI msg;
    msg.pSender = pControl;
    msg.sType = pstrMessage ? pstrMessage : "";
    msg.wParam = wParam;
    msg.lParam = lParam;
    SendNotify(msg, bAsync);
}

bool CPaintManagerUI::AddPreMessageFilter(IMessageFilterUI* pFilter) {
    if (!pFilter || std::find(m_aPreMessageFilters.begin(), m_aPreMessageFilters.end(), pFilter) !=
                        m_aPreMessageFilters.end())
        return false;
    m_aPreMessageFilters.push_back(pFilter);
    return true;
}

bool CPaintManagerUI::RemovePreMessageFilter(IMessageFilterUI* pFilter) {
    auto it = std::find(m_aPreMessageFilters.begin(), m_aPreMessageFilters.end(), pFilter);
    if (it == m_aPreMessageFilters.end()) return false;
    m_aPreMessageFilters.erase(it);
    return true;
}

bool CPaintManagerUI::AddMessageFilter(IMessageFilterUI* pFilter) {
    if (!pFilter ||
        std::find(m_aMessageFilters.begin(), m_aMessageFilters.end(), pFilter) != m_aMessageFilters.end())
        return false;
    m_aMessageFilters.push_back(pFilter);
    return true;
}

bool CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* pFilter) {
    auto it = std::find(m_aMessageFilters.begin(), m_aMessageFilters.end(), pFilter);
    if (it == m_aMessageFilters.end()) return false;
    m_aMessageFilters.erase(it);
    return true;
}

// The first filter that sets handled ends the chain. lRes is written only in that case, so a
// caller must not read it after a false result.
bool CPaintManagerUI::PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    for (size_t i = 0; i < m_aPreMessageFilters.size(); ++i) {
        bool handled = false;
        LRESULT r = m_aPreMessageFilters[i]->MessageHandler(uMsg, wParam, lParam, handled);
        if (handled) {
            lRes = r;
            return true;
        }
    }
    return false;
}

// The old control is told first and the new one second, each by an event and then by a
// notification. Null takes the focus away from the current control. A control of another manager,
// or one that is hidden or disabled, is refused and the focus stays where it was.
void CPaintManagerUI::SetFocus(CControlUI* pControl) {
    if (pControl == m_pFocus) return;
    if (pControl && (pControl->GetManager() != this || !pControl->IsVisible() || !pControl->IsEnabled()))
        return;
    DispatchScope scope(this);
    // Keyboard input goes to the window that has the system focus, so the window takes it before
    // one of its controls does. A hidden window is left alone.
    if (pControl && m_hWndPaint && ::IsWindow(m_hWndPaint) && ::GetFocus() != m_hWndPaint &&
        ::IsWindowVisible(m_hWndPaint))
        ::SetFocus(m_hWndPaint);
    CControlUI* old = m_pFocus;
    // Cleared before the handlers run, so code that asks for the focus meanwhile sees none, and a
    // nested SetFocus does not send the old control a second kill-focus.
    m_pFocus = nullptr;
    if (old) {
        // wParam carries the control on the other side of the change: the one gaining focus here,
        // the one losing it in the set-focus event below.
        SendEvent(old, UIEVENT_KILLFOCUS, m_ptLastMousePos, reinterpret_cast<WPARAM>(pControl), 0);
        SendNotify(old, DUI_MSGTYPE_KILLFOCUS);
    }
    // Handlers have run since the first check, so the manager is compared again before the control
    // takes the focus.
    if (pControl && pControl->GetManager() == this) {
        m_pFocus = pControl;
        SendEvent(pControl, UIEVENT_SETFOCUS, m_ptLastMousePos, reinterpret_cast<WPARAM>(old), 0);
        // The event handler may have moved the focus on. In that case the nested call has done its
        // own notifying, and this control is not announced as focused.
        if (m_pFocus == pControl) SendNotify(pControl, DUI_MSGTYPE_SETFOCUS);
    }
}

void CPaintManagerUI::SetCapture() {
    if (m_hWndPaint) ::SetCapture(m_hWndPaint);
    m_bMouseCapture = true;
}

void CPaintManagerUI::ReleaseCapture() {
    // Capture is given back only if this window holds it, so another window's capture is not
    // disturbed.
    if (m_hWndPaint && ::GetCapture() == m_hWndPaint) ::ReleaseCapture();
    m_bMouseCapture = false;
}

// The control is pushed right after its group may have been created, and RemoveOptionGroup erases
// a group that runs empty, so a stored group always has at least one member.
bool CPaintManagerUI::AddOptionGroup(LPCTSTR pStrGroupName, CControlUI* pControl) {
    if (!pStrGroupName || !*pStrGroupName || !pControl) return false;
    auto& group = m_mOptionGroup[pStrGroupName];
    if (std::find(group.begin(), group.end(), pControl) != group.end()) return false;
    group.push_back(pControl);
    return true;
}

// Returns null for an unknown group. The list belongs to the manager and the pointer dies with the
// group, so do not keep it across calls that remove controls.
const std::vector<CControlUI*>* CPaintManagerUI::GetOptionGroup(LPCTSTR pStrGroupName) const {
    auto it = m_mOptionGroup.find(pStrGroupName ? pStrGroupName : "");
    return it == m_mOptionGroup.end() ? nullptr : &it->second;
}

void CPaintManagerUI::RemoveOptionGroup(LPCTSTR pStrGroupName, CControlUI* pControl) {
    auto it = m_mOptionGroup.find(pStrGroupName ? pStrGroupName : "");
    if (it == m_mOptionGroup.end()) return;
    auto& group = it->second;
    group.erase(std::remove(group.begin(), group.end(), pControl), group.end());
    if (group.empty()) m_mOptionGroup.erase(it);
}

void CPaintManagerUI::RemoveAllOptionGroups() {
    m_mOptionGroup.clear();
}

// Keys are stored in lower case, and lookup and removal lower theirs too, so control names match
// in any case. A second list for the same name replaces the first.
void CPaintManagerUI::AddDefaultAttributeList(LPCTSTR pStrControlName, LPCTSTR pStrControlAttrList) {
    if (!pStrControlName) return;
    CDuiString key = pStrControlName;
    key.MakeLower();
    m_DefaultAttrHash[key] = pStrControlAttrList ? pStrControlAttrList : "";
}

// The pointer leads into the stored string and is good only until that entry is replaced or
// removed. Null means that no list was set, which differs from an empty list.
LPCTSTR CPaintManagerUI::GetDefaultAttributeList(LPCTSTR pStrControlName) const {
    if (!pStrControlName) return nullptr;
    CDuiString key = pStrControlName;
    key.MakeLower();
    auto it = m_DefaultAttrHash.find(key);
    return it == m_DefaultAttrHash.end() ? nullptr : it->second.c_str();
}

bool CPaintManagerUI::RemoveDefaultAttributeList(LPCTSTR pStrControlName) {
    CDuiString key = pStrControlName ? pStrControlName : "";
    key.MakeLower();
    return m_DefaultAttrHash.erase(key) > 0;
}

int CPaintManagerUI::AddFont(int id, LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline,
                             bool bItalic) {
    // A negative id asks for the next one after the highest in use: with fonts 0, 1 and 5 the new
    // font gets 6. A given id that already exists is overwritten.
    if (id < 0) id = m_aFonts.empty() ? 0 : m_aFonts.rbegin()->first + 1;
    TFontInfo& f = m_aFonts[id];
    f.sFontName = pStrFontName ? pStrFontName : "";
    f.iSize = nSize > 0 ? nSize : 12;
    f.bBold = bBold;
    f.bUnderline = bUnderline;
    f.bItalic = bItalic;
    return id;
}

// Never returns null: an unknown id gives the default font, so callers can use the result without
// a check.
const TFontInfo* CPaintManagerUI::GetFontInfo(int id) const {
    auto it = m_aFonts.find(id);
    return it == m_aFonts.end() ? &m_DefaultFont : &it->second;
}

void CPaintManagerUI::SetDefaultFont(LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline,
                                     bool bItalic) {
    m_DefaultFont.sFontName = pStrFontName && *pStrFontName ? pStrFontName : "WenQuanYi Micro Hei";
    m_DefaultFont.iSize = nSize > 0 ? nSize : 12;
    m_DefaultFont.bBold = bBold;
    m_DefaultFont.bUnderline = bUnderline;
    m_DefaultFont.bItalic = bItalic;
}

void CPaintManagerUI::SetInitSize(int cx, int cy) {
    m_szInitWindowSize = SIZE{cx, cy};
    if (m_hWndPaint && ::IsWindow(m_hWndPaint) && cx > 0 && cy > 0)
        ::SetWindowPos(m_hWndPaint, nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

// Tries the real client area, then m_szClient, then the initial size, and at last 800x600. Each
// candidate must be positive in both directions, so callers never get an empty size, even before a
// window exists or while it has no area.
SIZE CPaintManagerUI::GetClientSize() const {
    if (m_hWndPaint && ::IsWindow(m_hWndPaint)) {
        RECT rc{0, 0, 0, 0};
        ::GetClientRect(m_hWndPaint, &rc);
        if (rc.right > rc.left && rc.bottom > rc.top) return SIZE{rc.right - rc.left, rc.bottom - rc.top};
    }
    if (m_szClient.cx > 0 && m_szClient.cy > 0) return m_szClient;
    if (m_szInitWindowSize.cx > 0 && m_szInitWindowSize.cy > 0) return m_szInitWindowSize;
    return SIZE{800, 600};
}

void CPaintManagerUI::Invalidate() {
    // No background erase is requested, since Render starts by filling the whole surface with
    // white.
    if (m_hWndPaint && ::IsWindow(m_hWndPaint)) ::InvalidateRect(m_hWndPaint, nullptr, FALSE);
}

void CPaintManagerUI::Invalidate(const RECT& rcItem) {
    if (m_hWndPaint && ::IsWindow(m_hWndPaint)) ::InvalidateRect(m_hWndPaint, &rcItem, FALSE);
}

void CPaintManagerUI::UpdateLayout() {
    if (!m_pRoot) return;
    DispatchScope scope(this);
    if (m_bUpdateNeeded || m_pRoot->IsUpdateNeeded()) {
        // The flag is cleared before SetPos, so a request for another layout that is raised during
        // this one is not lost.
        m_bUpdateNeeded = false;
        SIZE sz = GetClientSize();
        m_pRoot->SetPos(RECT{0, 0, sz.cx, sz.cy}, false);
    }
    if (m_bFirstLayout) {
        // Cleared before the notification goes out, so a handler that causes UpdateLayout to run
        // again does not trigger a second window-init.
        m_bFirstLayout = false;
        SendNotify(m_pRoot, DUI_MSGTYPE_WINDOWINIT);
        // Window-init handlers often fill in the window. If they asked for a layout, it is done at
        // once, so the first paint already shows the result. The root is tested again because a
        // handler may have removed it.
        if (m_bUpdateNeeded) {
            m_bUpdateNeeded = false;
            SIZE sz = GetClientSize();
            if (m_pRoot) m_pRoot->SetPos(RECT{0, 0, sz.cx, sz.cy}, false);
        }
    }
}

// The surface is kept between paints and made anew only when the size changes. Making it anew
// invalidates pointers obtained from GetPixels.
void CPaintManagerUI::EnsureSurface(int cx, int cy) {
    auto* s = static_cast<cairo_surface_t*>(m_pSurface);
    if (s && cairo_image_surface_get_width(s) == cx && cairo_image_surface_get_height(s) == cy) return;
    ReleaseSurface();
    m_pSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, cx), std::max(1, cy));
}

void CPaintManagerUI::ReleaseSurface() {
    if (m_pSurface) cairo_surface_destroy(static_cast<cairo_surface_t*>(m_pSurface));
    m_pSurface = nullptr;
}

// Brings the layout up to date and draws the whole tree into the off-screen surface. It needs no
// window, so SaveToPng can use it too.
bool CPaintManagerUI::Render() {
    UpdateLayout();
    SIZE sz = GetClientSize();
    EnsureSurface(sz.cx, sz.cy);
    auto* surface = static_cast<cairo_surface_t*>(m_pSurface);
    // Cairo reports a failed creation through an error surface and not through null, so the status
    // is what has to be tested.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return false;
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    if (m_pRoot) {
        DispatchScope scope(this);
        CPaintContext ctx(cr, this);
        RECT all{0, 0, sz.cx, sz.cy};
        m_pRoot->DoPaint(&ctx, all);
    }
    cairo_destroy(cr);
    // Pending drawing has to reach the pixel memory before GetPixels or the presenting code reads
    // it directly.
    cairo_surface_flush(surface);
    return true;
}

bool CPaintManagerUI::SaveToPng(LPCTSTR pstrPath) {
    if (!pstrPath || !Render()) return false;
    return cairo_surface_write_to_png(static_cast<cairo_surface_t*>(m_pSurface), pstrPath) ==
           CAIRO_STATUS_SUCCESS;
}

// The pixels stay the property of the surface and are valid until it is replaced or released. The
// stride is in bytes although the pointer is to 32-bit values, so divide it by 4 to step by rows.
// Without a surface the result is null and the outputs are left untouched.
const uint32_t* CPaintManagerUI::GetPixels(int* width, int* height, int* stride) const {
    auto* s = static_cast<cairo_surface_t*>(m_pSurface);
    if (!s) return nullptr;
    if (width) *width = cairo_image_surface_get_width(s);
    if (height) *height = cairo_image_surface_get_height(s);
    if (stride) *stride = cairo_image_surface_get_stride(s);
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s));
}

void CPaintManagerUI::HandlePaint() {
    PAINTSTRUCT ps{};
    ::BeginPaint(m_hWndPaint, &ps);
    // Presenting is skipped if rendering fails, but EndPaint below still has to run to close the
    // BeginPaint.
    if (Render()) {
        SIZE sz = GetClientSize();
        PresentOnScreen(m_hWndPaint, m_pSurface, RECT{0, 0, sz.cx, sz.cy});
    }
    ::EndPaint(m_hWndPaint, &ps);
}

// Timer ids are local to a control, while the window needs unique ones. Each pair of control and
// local id is therefore mapped to a window timer id of its own, so two controls can both use timer
// 1. Setting an existing pair again restarts the same window timer with the new interval.
bool CPaintManagerUI::SetTimer(CControlUI* pControl, UINT nTimerID, UINT uElapse) {
    if (!pControl || !m_hWndPaint) return false;
    for (auto& t : m_aTimers) {
        if (t.pSender == pControl && t.nLocalID == nTimerID) {
            ::SetTimer(m_hWndPaint, t.uWinTimer, uElapse, nullptr);
            return true;
        }
    }
    // Ids count upwards and are not reused after a kill, so a late message from a killed timer
    // does not match a newer one.
    UINT_PTR id = ++m_uTimerID;
    if (!::SetTimer(m_hWndPaint, id, uElapse, nullptr)) return false;
    m_aTimers.push_back(TimerInfo{pControl, nTimerID, id});
    return true;
}

bool CPaintManagerUI::KillTimer(CControlUI* pControl, UINT nTimerID) {
    for (auto it = m_aTimers.begin(); it != m_aTimers.end(); ++it) {
        if (it->pSender == pControl && it->nLocalID == nTimerID) {
            if (m_hWndPaint) ::KillTimer(m_hWndPaint, it->uWinTimer);
            m_aTimers.erase(it);
            return true;
        }
    }
    return false;
}

// Stops all timers of a control, which ReapObjects needs before the control goes away.
void CPaintManagerUI::KillTimer(CControlUI* pControl) {
    for (auto it = m_aTimers.begin(); it != m_aTimers.end();) {
        if (it->pSender == pControl) {
            if (m_hWndPaint) ::KillTimer(m_hWndPaint, it->uWinTimer);
            // erase returns the next element, so the iterator advances only in the other branch.
            it = m_aTimers.erase(it);
        } else {
            ++it;
        }
    }
}

void CPaintManagerUI::MessageLoop() {
    ::RunMessageLoop([](MSG& msg) { return TranslateMessage(&msg); });
}

bool CPaintManagerUI::TranslateMessage(const MSG* /*pMsg*/) {
    // Key filtering happens in each manager's MessageHandler, so messages sent straight to a
    // window behave like posted ones.
    return false;
}

}  // namespace DuiLib
