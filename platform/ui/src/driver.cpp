// Driving kit windows from code, and text dumps of control trees.
#include "ui/driver.h"

#include "ui/containers.h"
#include "ui/control.h"

namespace DuiLib {
namespace UiDriver {

LRESULT Deliver(CPaintManagerUI* pManager, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (!pManager) return 0;
    HWND hwnd = pManager->GetPaintWindow();
    if (hwnd && ::IsWindow(hwnd)) return ::SendMessage(hwnd, uMsg, wParam, lParam);
    LRESULT lRes = 0;
    pManager->MessageHandler(uMsg, wParam, lParam, lRes);
    return lRes;
}

POINT CenterOf(CControlUI* pControl) {
    if (pControl && pControl->GetManager()) pControl->GetManager()->UpdateLayout();
    RECT rc = pControl ? pControl->GetPos() : RECT{0, 0, 0, 0};
    return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

static LPARAM PointParam(POINT pt) {
    return MAKELPARAM(pt.x, pt.y);
}

void ClickAt(CPaintManagerUI* pManager, POINT pt) {
    Deliver(pManager, WM_MOUSEMOVE, 0, PointParam(pt));
    Deliver(pManager, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(pt));
    Deliver(pManager, WM_LBUTTONUP, 0, PointParam(pt));
}

void Click(CControlUI* pControl) {
    if (!pControl) return;
    ClickAt(pControl->GetManager(), CenterOf(pControl));
}

void DoubleClick(CControlUI* pControl) {
    if (!pControl) return;
    CPaintManagerUI* pm = pControl->GetManager();
    POINT pt = CenterOf(pControl);
    ClickAt(pm, pt);
    Deliver(pm, WM_LBUTTONDBLCLK, MK_LBUTTON, PointParam(pt));
    Deliver(pm, WM_LBUTTONUP, 0, PointParam(pt));
}

void RightClick(CControlUI* pControl) {
    if (!pControl) return;
    CPaintManagerUI* pm = pControl->GetManager();
    POINT pt = CenterOf(pControl);
    Deliver(pm, WM_RBUTTONDOWN, MK_RBUTTON, PointParam(pt));
    Deliver(pm, WM_RBUTTONUP, 0, PointParam(pt));
}

void MoveMouse(CPaintManagerUI* pManager, POINT pt) {
    Deliver(pManager, WM_MOUSEMOVE, 0, PointParam(pt));
}

void Wheel(CPaintManagerUI* pManager, POINT pt, int delta) {
    POINT screen = pt;
    HWND hwnd = pManager ? pManager->GetPaintWindow() : nullptr;
    if (hwnd && ::IsWindow(hwnd)) ::ClientToScreen(hwnd, &screen);
    Deliver(pManager, WM_MOUSEWHEEL, MAKEWPARAM(0, delta), PointParam(screen));
}

void Focus(CControlUI* pControl) {
    if (pControl && pControl->GetManager()) pControl->GetManager()->SetFocus(pControl);
}

void TypeText(CPaintManagerUI* pManager, const char* utf8) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8 ? utf8 : "");
    while (*p) {
        uint32_t cp = *p;
        int len = cp < 0x80 ? 1 : (cp >> 5) == 6 ? 2 : (cp >> 4) == 14 ? 3 : 4;
        cp = len == 1 ? cp : len == 2 ? (cp & 0x1F) : len == 3 ? (cp & 0x0F) : (cp & 0x07);
        int i = 1;
        for (; i < len && p[i]; ++i) cp = (cp << 6) | (p[i] & 0x3F);
        Deliver(pManager, WM_CHAR, cp, 0);
        p += i;
    }
}

void PressKey(CPaintManagerUI* pManager, UINT vk, bool shift, bool ctrl) {
    if (shift) Deliver(pManager, WM_KEYDOWN, VK_SHIFT, 0);
    if (ctrl) Deliver(pManager, WM_KEYDOWN, VK_CONTROL, 0);
    Deliver(pManager, WM_KEYDOWN, vk, 0);
    Deliver(pManager, WM_KEYUP, vk, 0);
    if (ctrl) Deliver(pManager, WM_KEYUP, VK_CONTROL, 0);
    if (shift) Deliver(pManager, WM_KEYUP, VK_SHIFT, 0);
}

static void DumpInto(std::string& out, CControlUI* c, int depth, bool withPos) {
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += c->GetClass();
    if (!c->GetName().empty()) out += " name=\"" + c->GetName() + "\"";
    CDuiString text = c->GetText();
    if (!text.empty()) out += " text=\"" + text + "\"";
    if (withPos) {
        RECT rc = c->GetPos();
        char buf[64];
        snprintf(buf, sizeof buf, " pos=(%d,%d,%d,%d)", rc.left, rc.top, rc.right, rc.bottom);
        out += buf;
        if (!c->IsOwnVisible()) out += " hidden";
        if (!c->IsEnabled()) out += " disabled";
    }
    out += "\n";
    auto* container = static_cast<IContainerUI*>(c->GetInterface("IContainer"));
    if (!container) return;
    // Walk the container's own children (lists route their container interface to the body).
    auto* base = static_cast<CContainerUI*>(c->GetInterface("Container"));
    for (int i = 0; base && i < base->CContainerUI::GetCount(); ++i)
        DumpInto(out, base->CContainerUI::GetItemAt(i), depth + 1, withPos);
}

std::string DumpTree(CControlUI* pRoot, bool withPos) {
    std::string out;
    if (pRoot) DumpInto(out, pRoot, 0, withPos);
    return out;
}

CNotifyRecorder::CNotifyRecorder(CPaintManagerUI* pManager) : m_pManager(pManager) {
    if (m_pManager) m_pManager->AddNotifier(this);
}

CNotifyRecorder::~CNotifyRecorder() {
    if (m_pManager) m_pManager->RemoveNotifier(this);
}

void CNotifyRecorder::Notify(TNotifyUI& msg) {
    m_entries.push_back(
        Entry{msg.sType, msg.pSender ? msg.pSender->GetName() : std::string(), msg.wParam, msg.lParam});
}

std::vector<std::string> CNotifyRecorder::Lines(const char* onlyType) const {
    std::vector<std::string> lines;
    for (auto& e : m_entries)
        if (!onlyType || e.type == onlyType) lines.push_back(e.type + ":" + e.sender);
    return lines;
}

size_t CNotifyRecorder::Count(const char* type) const {
    size_t n = 0;
    for (auto& e : m_entries)
        if (e.type == type) ++n;
    return n;
}

}  // namespace UiDriver
}  // namespace DuiLib
