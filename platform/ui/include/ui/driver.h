#pragma once
// Driving kit windows from code, as a user would: clicks, typing, keys, focus and the wheel go in
// as window messages (through the window procedure when the manager has a window, else straight
// into the paint manager), so tests and automation exercise the real input paths. Also a
// notification recorder and a text dump of a control tree.
#include <string>
#include <vector>

#include "ui/paint_manager.h"

namespace DuiLib {
namespace UiDriver {

// Delivers one message: to the manager's window when it has a live one, else to the manager.
LRESULT Deliver(CPaintManagerUI* pManager, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The centre of a control (laying the tree out first when needed).
POINT CenterOf(CControlUI* pControl);
// Press and release of the left button at the control's centre (or at a point).
void Click(CControlUI* pControl);
void ClickAt(CPaintManagerUI* pManager, POINT pt);
void DoubleClick(CControlUI* pControl);
void RightClick(CControlUI* pControl);
void MoveMouse(CPaintManagerUI* pManager, POINT pt);
void Wheel(CPaintManagerUI* pManager, POINT pt, int delta);  // +120 one notch up
// Keyboard focus to the control, as a click would give it.
void Focus(CControlUI* pControl);
// Each code point of the UTF-8 text as WM_CHAR to the focused control.
void TypeText(CPaintManagerUI* pManager, const char* utf8);
// WM_KEYDOWN and WM_KEYUP of a virtual key, with Shift or Ctrl held when asked.
void PressKey(CPaintManagerUI* pManager, UINT vk, bool shift = false, bool ctrl = false);

// One line per control, indented by depth: class, name, text, and the position and hidden or
// disabled state when asked.
std::string DumpTree(CControlUI* pRoot, bool withPos = false);

// A notifier that records what a manager sends, in order.
class CNotifyRecorder : public INotifyUI {
  public:
    explicit CNotifyRecorder(CPaintManagerUI* pManager = nullptr);
    ~CNotifyRecorder();
    CNotifyRecorder(const CNotifyRecorder&) = delete;
    CNotifyRecorder& operator=(const CNotifyRecorder&) = delete;
    void Notify(TNotifyUI& msg) override;
    struct Entry {
        std::string type;
        std::string sender;  // the sender's name
        WPARAM wParam;
        LPARAM lParam;
    };
    const std::vector<Entry>& Entries() const { return m_entries; }
    // "type:sender" of each entry, optionally only of one type.
    std::vector<std::string> Lines(const char* onlyType = nullptr) const;
    size_t Count(const char* type) const;
    void Clear() { m_entries.clear(); }

  private:
    CPaintManagerUI* m_pManager;
    std::vector<Entry> m_entries;
};

}  // namespace UiDriver
}  // namespace DuiLib
