#pragma once
// Basic controls: label, text, button, option and check box (with groups), edit and rich edit.
#include <memory>

#include "ui/containers.h"

namespace DuiLib {

namespace textedit {
class ParagraphIndex;
}

class CLabelUI : public CControlUI {
  public:
    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;

    void SetTextStyle(UINT uStyle);
    UINT GetTextStyle() const { return m_uTextStyle; }
    void SetTextColor(DWORD dwTextColor);
    DWORD GetTextColor() const { return m_dwTextColor; }
    void SetDisabledTextColor(DWORD dwTextColor);
    DWORD GetDisabledTextColor() const { return m_dwDisabledTextColor; }
    void SetFont(int index);
    int GetFont() const { return m_iFont; }
    RECT GetTextPadding() const { return m_rcTextPadding; }
    void SetTextPadding(RECT rc);
    bool IsShowHtml() const { return m_bShowHtml; }
    void SetShowHtml(bool bShowHtml = true);
    bool GetAutoCalcWidth() const { return m_bAutoCalcWidth; }
    void SetAutoCalcWidth(bool bAutoCalcWidth);

    SIZE EstimateSize(SIZE szAvailable) override;
    void SetText(LPCTSTR pstrText) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void PaintText(HDC hDC) override;

  protected:
    // The colour the text is drawn in for the control's current state.
    virtual DWORD GetStateTextColor() const;

    DWORD m_dwTextColor = 0;
    DWORD m_dwDisabledTextColor = 0;
    int m_iFont = -1;
    UINT m_uTextStyle = DT_VCENTER | DT_SINGLELINE;
    RECT m_rcTextPadding{0, 0, 0, 0};
    bool m_bShowHtml = false;
    bool m_bAutoCalcWidth = false;
};

// Text that wraps onto several lines.
class CTextUI : public CLabelUI {
  public:
    CTextUI();
    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;
};

// A button sends "click" when it is activated (pressed and released over it, Space or Enter
// while focused, or Activate()).
class CButtonUI : public CLabelUI {
  public:
    CButtonUI();
    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;
    UINT GetControlFlags() const override;

    bool Activate() override;
    void SetEnabled(bool bEnable = true) override;
    void DoEvent(TEventUI& event) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void PaintStatusImage(HDC hDC) override;
    void PaintBkColor(HDC hDC) override;

    void SetNormalImage(LPCTSTR pStrImage);
    CDuiString GetNormalImage() const { return m_sNormalImage; }
    void SetHotImage(LPCTSTR pStrImage);
    void SetPushedImage(LPCTSTR pStrImage);
    void SetDisabledImage(LPCTSTR pStrImage);
    void SetHotBkColor(DWORD dwColor) { m_dwHotBkColor = dwColor; }
    void SetHotTextColor(DWORD dwColor) { m_dwHotTextColor = dwColor; }
    void SetPushedTextColor(DWORD dwColor) { m_dwPushedTextColor = dwColor; }
    UINT GetButtonState() const { return m_uButtonState; }

  protected:
    DWORD GetStateTextColor() const override;

    UINT m_uButtonState = 0;
    DWORD m_dwHotBkColor = 0;
    DWORD m_dwHotTextColor = 0;
    DWORD m_dwPushedTextColor = 0;
    CDuiString m_sNormalImage;
    CDuiString m_sHotImage;
    CDuiString m_sPushedImage;
    CDuiString m_sDisabledImage;
};

// An option: a button with a selected state. In a group (by name, per paint manager) selecting
// one deselects the others. Activation sends "click" first, then changes the state; every state
// change sends "selectchanged" when the event is asked for.
class COptionUI : public CButtonUI {
  public:
    ~COptionUI() override;
    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;

    void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;
    bool Activate() override;
    void SetEnabled(bool bEnable = true) override;

    LPCTSTR GetGroup() const { return m_sGroupName.c_str(); }
    void SetGroup(LPCTSTR pStrGroupName = nullptr);
    bool IsSelected() const { return m_bSelected; }
    virtual void Selected(bool bSelected, bool bTriggerEvent = true);
    void SetSelectedImage(LPCTSTR pStrImage);
    CDuiString GetSelectedImage() const { return m_sSelectedImage; }
    void SetSelectedTextColor(DWORD dwTextColor) { m_dwSelectedTextColor = dwTextColor; }
    void SetSelectedBkColor(DWORD dwBkColor) { m_dwSelectedBkColor = dwBkColor; }

    SIZE EstimateSize(SIZE szAvailable) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void PaintStatusImage(HDC hDC) override;
    void PaintBkColor(HDC hDC) override;

  protected:
    DWORD GetStateTextColor() const override;

    bool m_bSelected = false;
    CDuiString m_sGroupName;
    DWORD m_dwSelectedBkColor = 0;
    DWORD m_dwSelectedTextColor = 0;
    CDuiString m_sSelectedImage;
};

// A check box: an option without a group whose selected state is the check.
class CCheckBoxUI : public COptionUI {
  public:
    CCheckBoxUI();
    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;
    void SetCheck(bool bCheck, bool bTriggerEvent = true) { Selected(bCheck, bTriggerEvent); }
    bool GetCheck() const { return IsSelected(); }
    void PaintStatusImage(HDC hDC) override;
};

// The editing state shared by the edit and the rich edit: caret and selection as byte offsets
// into the UTF-8 text.
struct TextEditState {
    size_t caret = 0;
    size_t anchor = 0;  // the other end of the selection (== caret: none)
    size_t SelStart() const { return caret < anchor ? caret : anchor; }
    size_t SelEnd() const { return caret < anchor ? anchor : caret; }
    bool HasSelection() const { return caret != anchor; }
};

// A one-line edit box. Typing and deleting send "textchanged"; Enter sends "return". SetText
// from code sends nothing. Character positions count UTF-16 units, as the Windows controls do.
class CEditUI : public CLabelUI {
  public:
    CEditUI();
    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;
    UINT GetControlFlags() const override;

    void SetText(LPCTSTR pstrText) override;
    void SetEnabled(bool bEnable = true) override;
    void SetMaxChar(UINT uMax) { m_uMaxChar = uMax; }
    UINT GetMaxChar() const { return m_uMaxChar; }
    void SetReadOnly(bool bReadOnly);
    bool IsReadOnly() const { return m_bReadOnly; }
    void SetPasswordMode(bool bPasswordMode);
    bool IsPasswordMode() const { return m_bPasswordMode; }
    void SetNumberOnly(bool bNumberOnly) { m_bNumberOnly = bNumberOnly; }
    bool IsNumberOnly() const { return m_bNumberOnly; }
    // Selects characters nStartChar to nEndChar (-1: to the end).
    void SetSel(long nStartChar, long nEndChar);
    void GetSel(long& nStartChar, long& nEndChar) const;
    void SetSelAll() { SetSel(0, -1); }
    // Replaces the selection with the text, as typing would (sends "textchanged").
    void SetReplaceSel(LPCTSTR lpszReplace);

    void DoEvent(TEventUI& event) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void PaintText(HDC hDC) override;
    void PaintStatusImage(HDC hDC) override;

  protected:
    std::string DisplayText() const;
    bool InsertTyped(const std::string& utf8);
    void NotifyChanged();

    UINT m_uMaxChar = 255;
    bool m_bReadOnly = false;
    bool m_bPasswordMode = false;
    bool m_bNumberOnly = false;
    TextEditState m_edit;
    int m_nScrollX = 0;  // horizontal text offset keeping the caret in view
};

// A multi-line edit with scrolling. It sends "textchanged" for every change of its text, from
// code too, while its event mask holds ENM_CHANGE; Enter inserts a line break when it wants
// returns, else sends "return".
class CRichEditUI : public CContainerUI {
  public:
    CRichEditUI();
    ~CRichEditUI() override;
    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;
    UINT GetControlFlags() const override;

    CDuiString GetText() const override { return m_sText; }
    void SetText(LPCTSTR pstrText) override;
    long GetTextLength() const;  // in UTF-16 units
    void SetLimitText(int iChars) { m_lTwhLimit = iChars; }
    void LimitText(int iChars = 0) { m_lTwhLimit = iChars <= 0 ? 64000 : iChars; }
    long GetLimitText() const { return m_lTwhLimit; }
    DWORD GetEventMask() const { return m_dwEventMask; }
    DWORD SetEventMask(DWORD dwEventMask);
    bool IsReadOnly() const { return m_bReadOnly; }
    void SetReadOnly(bool bReadOnly = true) { m_bReadOnly = bReadOnly; }
    bool IsWantReturn() const { return m_bWantReturn; }
    void SetWantReturn(bool bWantReturn = true) { m_bWantReturn = bWantReturn; }
    bool IsWordWrap() const { return m_bWordWrap; }
    void SetWordWrap(bool bWordWrap = true);
    void SetFont(int index);
    int GetFont() const { return m_iFont; }
    void SetTextColor(DWORD dwColor);
    DWORD GetTextColor() const { return m_dwTextColor; }
    // Selection in UTF-16 units; (0, -1) selects all. The caret goes to the end position and is
    // scrolled into view.
    int SetSel(long nStartChar, long nEndChar);
    void GetSel(long& nStartChar, long& nEndChar) const;
    CDuiString GetSelText() const;
    void ReplaceSel(LPCTSTR lpszNewText, bool bCanUndo = false);
    void AppendText(LPCTSTR pstrText);

    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
    void DoEvent(TEventUI& event) override;
    void DoPaint(HDC hDC, const RECT& rcPaint) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    SIZE EstimateSize(SIZE szAvailable) override;

  protected:
    void ChangeText(std::string text, bool fromUser);
    // Replaces bytes [from, to) with `insert` (line ends already CR), re-measuring only the
    // paragraphs that changed, then sends the change.
    void ReplaceBytes(size_t from, size_t to, const std::string& insert);
    // The text becomes its first `head` bytes followed by `rest` (line ends already CR).
    void ChangeTail(size_t head, const std::string& rest);
    void AfterChange();
    bool IsEmptyRect() const;
    void ScrollCaretIntoView();
    RECT TextRect() const;
    int WrapWidth() const;

    DWORD m_dwEventMask = 0;
    long m_lTwhLimit = 64000;
    bool m_bReadOnly = false;
    bool m_bWantReturn = true;
    bool m_bWordWrap = true;
    int m_iFont = -1;
    DWORD m_dwTextColor = 0xFF000000;
    RECT m_rcTextPadding{2, 2, 2, 2};
    TextEditState m_edit;
    std::unique_ptr<textedit::ParagraphIndex> m_lines;  // paragraphs of m_sText, measured
};

}  // namespace DuiLib
