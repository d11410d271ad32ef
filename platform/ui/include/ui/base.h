#pragma once
// Basic types of the skin kit: strings, rectangles, colours, input events, notifications and
// delegates. Every text is UTF-8.
#include <stdint.h>
#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win_window.h"
#include "ui/keys.h"

namespace DuiLib {

typedef const char* LPCTSTR;
typedef char TCHAR;
typedef uint8_t BYTE;
typedef uint16_t WORD;

class CControlUI;
class CPaintManagerUI;
class CPaintContext;
// The kit's drawing context: a cairo surface with the text layout of the kit.
typedef CPaintContext* HDC;

// The kit string: a std::string with the helpers the kit's users expect.
class CDuiString : public std::string {
  public:
    using std::string::string;
    CDuiString() = default;
    CDuiString(const std::string& s) : std::string(s) {}
    CDuiString(std::string&& s) : std::string(std::move(s)) {}
    CDuiString(const char* s) : std::string(s ? s : "") {}

    const char* GetData() const { return c_str(); }
    int GetLength() const { return static_cast<int>(size()); }
    bool IsEmpty() const { return empty(); }
    void Empty() { clear(); }
    void Assign(const char* s, int length = -1);
    void Append(const char* s) { append(s ? s : ""); }
    int Compare(const char* s) const { return strcmp(c_str(), s ? s : ""); }
    int CompareNoCase(const char* s) const;
    void MakeLower();
    void MakeUpper();
    int Find(const char* s, int start = 0) const;
    CDuiString Left(int n) const { return CDuiString(substr(0, n < 0 ? 0 : n)); }
    CDuiString Mid(int pos, int n = -1) const;
    int Replace(const char* from, const char* to);
    int Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    CDuiString& operator=(const char* s) {
        assign(s ? s : "");
        return *this;
    }
};

// Either a file name (or XML text) or a numeric resource id; the kit uses only names.
struct STRINGorID {
    STRINGorID(const char* text) : m_lpstr(text ? text : "") {}
    STRINGorID(const std::string& text) : m_lpstr(text.c_str()) {}
    const char* m_lpstr;
};

class CDuiRect : public RECT {
  public:
    CDuiRect() : RECT{0, 0, 0, 0} {}
    CDuiRect(const RECT& r) : RECT(r) {}
    CDuiRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    int GetWidth() const { return right - left; }
    int GetHeight() const { return bottom - top; }
    void Empty() { left = top = right = bottom = 0; }
    bool IsNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(POINT pt) const { return pt.x >= left && pt.x < right && pt.y >= top && pt.y < bottom; }
    void Offset(int dx, int dy);
    void Deflate(int l, int t, int r, int b);
    void Inflate(int l, int t, int r, int b) { Deflate(-l, -t, -r, -b); }
    void Join(const RECT& r);
    bool Intersect(const RECT& r);  // keeps the common part; false when empty
};

inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class CDuiSize : public SIZE {
  public:
    CDuiSize() : SIZE{0, 0} {}
    CDuiSize(int x, int y) : SIZE{x, y} {}
};

class CDuiPoint : public POINT {
  public:
    CDuiPoint() : POINT{0, 0} {}
    CDuiPoint(int x, int y) : POINT{x, y} {}
    explicit CDuiPoint(LPARAM lParam) : POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)} {}
};

// ---- Input events delivered to controls (CControlUI::Event / DoEvent) ----
enum EVENTTYPE_UI {
    UIEVENT__FIRST = 1,
    UIEVENT__KEYBEGIN,
    UIEVENT_KEYDOWN,
    UIEVENT_KEYUP,
    UIEVENT_CHAR,
    UIEVENT_SYSKEY,
    UIEVENT__KEYEND,
    UIEVENT__MOUSEBEGIN,
    UIEVENT_MOUSEMOVE,
    UIEVENT_MOUSELEAVE,
    UIEVENT_MOUSEENTER,
    UIEVENT_MOUSEHOVER,
    UIEVENT_BUTTONDOWN,
    UIEVENT_BUTTONUP,
    UIEVENT_RBUTTONDOWN,
    UIEVENT_DBLCLICK,
    UIEVENT_CONTEXTMENU,
    UIEVENT_SCROLLWHEEL,
    UIEVENT__MOUSEEND,
    UIEVENT_KILLFOCUS,
    UIEVENT_SETFOCUS,
    UIEVENT_WINDOWSIZE,
    UIEVENT_SETCURSOR,
    UIEVENT_TIMER,
    UIEVENT__LAST,
};

struct TEventUI {
    int Type = 0;
    CControlUI* pSender = nullptr;
    DWORD dwTimestamp = 0;
    POINT ptMouse{0, 0};
    uint32_t chKey = 0;  // virtual key for key events, the Unicode code point for UIEVENT_CHAR
    WORD wKeyState = 0;  // MK_* bits of the window layer
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// ---- Notifications ----
struct TNotifyUI {
    CDuiString sType;
    CDuiString sVirtualWnd;
    CControlUI* pSender = nullptr;
    DWORD dwTimestamp = 0;
    POINT ptMouse{0, 0};
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

class INotifyUI {
  public:
    virtual void Notify(TNotifyUI& msg) = 0;

  protected:
    ~INotifyUI() = default;
};

// A filter that sees the window's messages before the paint manager does.
class IMessageFilterUI {
  public:
    virtual LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) = 0;

  protected:
    ~IMessageFilterUI() = default;
};

// Names of the notifications the kit sends.
#define DUI_MSGTYPE_CLICK "click"
#define DUI_MSGTYPE_SELECTCHANGED "selectchanged"
#define DUI_MSGTYPE_ITEMSELECT "itemselect"
#define DUI_MSGTYPE_ITEMCLICK "itemclick"
#define DUI_MSGTYPE_ITEMACTIVATE "itemactivate"
#define DUI_MSGTYPE_TEXTCHANGED "textchanged"
#define DUI_MSGTYPE_RETURN "return"
#define DUI_MSGTYPE_WINDOWINIT "windowinit"
#define DUI_MSGTYPE_DROPDOWN "dropdown"
#define DUI_MSGTYPE_SETFOCUS "setfocus"
#define DUI_MSGTYPE_KILLFOCUS "killfocus"
#define DUI_MSGTYPE_TABSELECT "tabselect"
#define DUI_MSGTYPE_MENU "menu"
#define DUI_MSGTYPE_TIMER "timer"
#define DUI_MSGTYPE_HEADERCLICK "headerclick"

// ---- Delegates: handlers subscribed to a control's notifications or events ----
// A handler takes the TNotifyUI* (or TEventUI*) as void*. Every subscribed handler runs, in
// subscription order; their answers are not used to stop the walk.
class CDelegateBase {
  public:
    virtual ~CDelegateBase() = default;
    virtual bool Invoke(void* param) const = 0;
    virtual CDelegateBase* Copy() const = 0;
    // Identity used to unsubscribe: the object and the function (empty for function objects).
    virtual bool Equals(const CDelegateBase& other) const = 0;
    bool operator()(void* param) const { return Invoke(param); }
};

template <class O, class T>
class CDelegate : public CDelegateBase {
  public:
    typedef bool (T::*Fn)(void*);
    CDelegate(O* object, Fn fn) : m_object(object), m_fn(fn) {}
    bool Invoke(void* param) const override { return (static_cast<T*>(m_object)->*m_fn)(param); }
    CDelegateBase* Copy() const override { return new CDelegate(*this); }
    bool Equals(const CDelegateBase& other) const override {
        auto* o = dynamic_cast<const CDelegate*>(&other);
        return o && o->m_object == m_object && o->m_fn == m_fn;
    }

  private:
    O* m_object;
    Fn m_fn;
};

class CDelegateStatic : public CDelegateBase {
  public:
    typedef bool (*Fn)(void*);
    explicit CDelegateStatic(Fn fn) : m_fn(fn) {}
    bool Invoke(void* param) const override { return m_fn(param); }
    CDelegateBase* Copy() const override { return new CDelegateStatic(*this); }
    bool Equals(const CDelegateBase& other) const override {
        auto* o = dynamic_cast<const CDelegateStatic*>(&other);
        return o && o->m_fn == m_fn;
    }

  private:
    Fn m_fn;
};

class CDelegateFunction : public CDelegateBase {
  public:
    explicit CDelegateFunction(std::function<bool(void*)> fn) : m_fn(std::move(fn)) {}
    bool Invoke(void* param) const override { return m_fn ? m_fn(param) : true; }
    CDelegateBase* Copy() const override { return new CDelegateFunction(*this); }
    bool Equals(const CDelegateBase&) const override { return false; }

  private:
    std::function<bool(void*)> m_fn;
};

template <class O, class T>
CDelegate<O, T> MakeDelegate(O* object, bool (T::*fn)(void*)) {
    return CDelegate<O, T>(object, fn);
}
inline CDelegateStatic MakeDelegate(bool (*fn)(void*)) {
    return CDelegateStatic(fn);
}
inline CDelegateFunction MakeDelegate(std::function<bool(void*)> fn) {
    return CDelegateFunction(std::move(fn));
}

// An ordered list of handlers. Handlers may subscribe or unsubscribe others (or the control may
// go away) while the list runs: the walk works on a snapshot and skips handlers removed meanwhile.
class CEventSource {
  public:
    CEventSource() = default;
    CEventSource(const CEventSource&) = delete;
    CEventSource& operator=(const CEventSource&) = delete;

    void operator+=(const CDelegateBase& d);
    void operator+=(bool (*fn)(void*)) { *this += CDelegateStatic(fn); }
    void operator-=(const CDelegateBase& d);
    void operator-=(bool (*fn)(void*)) { *this -= CDelegateStatic(fn); }
    // Runs every handler; answers false when any handler answered false.
    bool operator()(void* param);
    bool IsEmpty() const { return m_entries.empty(); }
    size_t GetCount() const { return m_entries.size(); }
    void Clear();

  private:
    struct Entry {
        std::unique_ptr<CDelegateBase> delegate;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Entry>> m_entries;
};

// ---- Small helpers shared by the kit and its users ----
// ASCII case-insensitive comparison of two texts (NULL counts as "").
int StrCmpNoCase(const char* a, const char* b);
bool StrEqNoCase(const char* a, const char* b);
// Parses "a,b,c,d" into a rectangle, "x,y" into a size; missing numbers stay 0.
RECT ParseRect(const char* text);
SIZE ParseSize(const char* text);
// "#AARRGGBB", "#RRGGBB" (opaque) or "0xAARRGGBB".
DWORD ParseColor(const char* text);
bool ParseBool(const char* text);

// UTF-8 helpers: number of UTF-16 units of a text (the unit of character positions in edits),
// and conversion between a UTF-16 position and a byte offset (clamped to the text).
int Utf16Length(const std::string& text);
size_t Utf16ToByteOffset(const std::string& text, int position);
int ByteOffsetToUtf16(const std::string& text, size_t offset);

}  // namespace DuiLib
