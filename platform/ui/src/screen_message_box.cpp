// Message boxes on screen: a small kit window with the text and the buttons the type asks for,
// shown modally (the layer keeps being served while it is open).
#include <string>

#include "screen_internal.h"
#include "ui/kit.h"

namespace DuiLib {

namespace {

// Builds a message box as skin XML in memory and runs it modally until a button, a key or a close
// ends it. The constructor picks the buttons from the type; Notify and ResponseDefaultKeyEvent
// turn a click or a key into a Windows answer code, store it in m_result and then close the
// window. ShowScreenMessageBox reads that result after ShowModal returns.
std::string Escape(const char* text) {
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        switch (*p) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            // XML turns a raw line break inside an attribute into a space; the character reference
            // keeps it.
            case '\n':
                out += "&#10;";
                break;
            default:
                out += *p;
        }
    }
    return out;
}

class CMessageBoxWnd : public WindowImplBase {
  public:
    // MB_TYPEMASK drops the icon and default-button bits, so MB_YESNO | MB_ICONQUESTION compares
    // equal to MB_YESNO below.
    CMessageBoxWnd(const char* text, const char* caption, UINT type) : m_type(type & MB_TYPEMASK) {
        std::string buttons;
        // The names given here are what Notify matches, so a new button needs an entry in both
        // places.
        auto add = [&](const char* name, const char* label) {
            buttons += std::string("<Button name=\"") + name + "\" text=\"" + label +
                       "\" width=\"80\" bkcolor=\"#FFE8E8E8\" bordersize=\"1\" bordercolor=\"#FF9A9A9A\"/>";
        };
        if (m_type == MB_YESNO) {
            add("mb_yes", "是(Y)");
            add("mb_no", "否(N)");
        } else if (m_type == MB_OKCANCEL) {
            add("mb_ok", "确定");
            add("mb_cancel", "取消");
        } else {
            add("mb_ok", "确定");
        }
        m_skin =
            "<Window size=\"380,170\" caption=\"0,0,0,28\"><VerticalLayout bkcolor=\"#FFFFFFFF\" "
            "bordersize=\"1\" "
            "bordercolor=\"#FF55A5C7\"><Label name=\"mb_caption\" height=\"28\" textpadding=\"10,0,0,0\" "
            "bkcolor=\"#FFE9F1FA\" text=\"" +
            Escape(caption) + "\"/><Text name=\"mb_text\" textpadding=\"14,12,14,8\" text=\"" + Escape(text) +
            "\"/><HorizontalLayout height=\"44\" inset=\"0,6,12,10\" childpadding=\"10\"><Control/>" +
            buttons + "</HorizontalLayout></VerticalLayout></Window>";
    }
    int Result() const { return m_result; }

  protected:
    CDuiString GetSkinFolder() override { return ""; }
    // Hands over the layout text itself, not a file name.
    CDuiString GetSkinFile() override { return m_skin; }
    LPCTSTR GetWindowClassName() const override { return "KitMessageBox"; }
    void Notify(TNotifyUI& msg) override {
        if (msg.sType != DUI_MSGTYPE_CLICK || !msg.pSender) return;
        const CDuiString& n = msg.pSender->GetName();
        int id = n == "mb_yes"      ? IDYES
                 : n == "mb_no"     ? IDNO
                 : n == "mb_cancel" ? IDCANCEL
                 : n == "mb_ok"     ? IDOK
                                    : 0;
        // Clicks from other controls give 0 and leave the box open.
        if (!id) return;
        m_result = id;
        Close(static_cast<UINT>(id));
    }
    LRESULT ResponseDefaultKeyEvent(WPARAM wParam) override {
        if (wParam == VK_ESCAPE) {
            // Escape gives the refusing answer the type has, and Enter the agreeing one; with OK
            // alone both give IDOK.
            m_result = m_type == MB_YESNO ? IDNO : m_type == MB_OKCANCEL ? IDCANCEL : IDOK;
        } else if (wParam == VK_RETURN) {
            m_result = m_type == MB_YESNO ? IDYES : IDOK;
        } else {
            return FALSE;
        }
        Close(static_cast<UINT>(m_result));
        return TRUE;
    }

  private:
    // Must stay declared before m_result, whose initializer reads it.
    UINT m_type;
    std::string m_skin;
    // Closing the window another way counts as the safe answer.
    int m_result = (m_type == MB_YESNO) ? IDNO : (m_type == MB_OKCANCEL) ? IDCANCEL : IDOK;
};

}  // namespace

int ShowScreenMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    CMessageBoxWnd box(text, caption, type);
    if (!box.Create(owner, caption ? caption : "", WS_POPUP, WS_EX_TOPMOST | WS_EX_TOOLWINDOW)) return 0;
    box.CenterWindow();
    box.ShowModal();
    return box.Result();
}

}  // namespace DuiLib
