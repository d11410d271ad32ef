#pragma once
// CDialogBuilder: builds a control tree from a skin (an XML file name relative to the resource
// path, or XML text starting with '<'). The <Window> element's attributes, <Font> and <Default>
// elements go to the paint manager; every other element becomes a control of the class of its
// tag, with its attributes applied in order after the class's default attributes.
#include "ui/control.h"

namespace DuiLib {

class IDialogBuilderCallback {
  public:
    // Answers a new control for a class the kit does not know, or NULL (the element is skipped).
    virtual CControlUI* CreateControl(LPCTSTR pstrClass) = 0;

  protected:
    ~IDialogBuilderCallback() = default;
};

class CDialogBuilder {
  public:
    CDialogBuilder();
    ~CDialogBuilder();
    CDialogBuilder(const CDialogBuilder&) = delete;
    CDialogBuilder& operator=(const CDialogBuilder&) = delete;

    // Parses the skin and builds it; NULL when the skin cannot be read or parsed or yields no
    // control. The parsed skin is kept, so Create(callback, ...) builds it again.
    CControlUI* Create(STRINGorID xml, LPCTSTR type = nullptr, IDialogBuilderCallback* pCallback = nullptr,
                       CPaintManagerUI* pManager = nullptr, CControlUI* pParent = nullptr);
    CControlUI* Create(IDialogBuilderCallback* pCallback = nullptr, CPaintManagerUI* pManager = nullptr,
                       CControlUI* pParent = nullptr);
    // Why the last Create failed ("" after a success).
    const CDuiString& GetLastErrorMessage() const { return m_sError; }
    bool IsLoaded() const;

    // A new kit control for a class name (the tag names of skins), or NULL.
    static CControlUI* CreateKitControl(LPCTSTR pstrClass);

  private:
    struct Impl;
    Impl* m_impl;
    CDuiString m_sError;
};

}  // namespace DuiLib
