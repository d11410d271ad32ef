#pragma once
// Work tabs: a page in the owner's page stack "workspace_tab_page" with an entry in the owner's
// option strip "workspace_tab_option". Text tabs, resource tabs, the output tab with its search,
// the hex dump and the table.
#include <memory>
#include <string>
#include <vector>

#include "containers.h"

namespace vd::resource {

// The text tab, and the base of every tab.
class CWorkTabBase : public CResourceBase {
  public:
    explicit CWorkTabBase(ViewContext& context, const char* skin = "default_tab.xml");
    ~CWorkTabBase() override;

    // BuildPage, AddOption, BindControls: 0 when the tab stands in the window.
    virtual int LoadTab(const char* name, const char* shown, const char* skin);
    virtual void SetGroup(const char* group);
    const char* GetGroup() const { return m_group.c_str(); }
    virtual const char* GetSkin() const { return m_skin.c_str(); }
    // At most 1023 characters are kept.
    virtual void SetSkin(const char* skin);

    DuiLib::CDuiString GetText() const override;
    void SetText(DuiLib::LPCTSTR text) override;
    // Brings the tab to the front: its page and its option entry.
    void Refresh() override;

    DuiLib::CControlUI* GetTextControl() const { return m_text; }
    DuiLib::CTabLayoutUI* GetPageStack() const { return m_pages; }

  protected:
    virtual bool AddOption(const char* name, const char* shown, const char* skin, const char* group);
    virtual bool BuildPage(const char* name, const char* shown, const char* skin);
    virtual void BindControls();
    virtual bool OnOptionNotify(void* param);

    // Builds the page from the tab's skin (with an optional builder callback) into the owner's page
    // stack and selects it; false when there is no page stack or the skin yields no container.
    bool BuildPageFrom(const char* skin, DuiLib::IDialogBuilderCallback* callback, bool border);
    DuiLib::CContainerUI* FindOptionStrip() const;
    void SelectOwnPage();

    DuiLib::CDialogBuilder m_builder;
    std::string m_group = "default_option_group";
    std::string m_skin;
    DuiLib::CControlUI* m_text = nullptr;
    DuiLib::CTabLayoutUI* m_pages = nullptr;  // the owner's page stack, found when the page is built
};

// A tab of the resource pane: its entry is an element of the pane's drop-down list.
class CResTab : public CWorkTabBase {
  public:
    explicit CResTab(ViewContext& context) : CWorkTabBase(context) {}
    void Refresh() override;

  protected:
    bool AddOption(const char* name, const char* shown, const char* skin, const char* group) override;
    bool OnOptionNotify(void* param) override;
};

// The output tab: a rich edit with a search box; "return" in the box finds the next occurrence of
// its text, ignoring case, and wraps around to the start.
class CWorkTabExecuteBin : public CWorkTabBase {
  public:
    explicit CWorkTabExecuteBin(ViewContext& context) : CWorkTabBase(context, "shell.xml") {}
    void SetText(DuiLib::LPCTSTR text) override;
    // One search step (what "return" in the search box runs).
    void Find();

    static constexpr int kTextLimit = 100000;
    static constexpr int kCounterWrap = 16777216;

  protected:
    bool BuildPage(const char* name, const char* shown, const char* skin) override;
    void BindControls() override;
    bool OnSearchNotify(void* param);
    bool OnTextNotify(void* param);

  private:
    DuiLib::CRichEditUI* RichEdit() const;

    int m_changes = 0;       // "textchanged" notifications of the text control, wrapping
    int m_snapshotAt = -1;   // m_changes when the snapshot was taken (-1: none yet)
    size_t m_searchPos = 0;  // byte offset into the snapshot where the next search starts
    std::string m_pattern;   // lower-case search text
    std::string m_snapshot;  // lower-case copy of the text
    DuiLib::CControlUI* m_search = nullptr;
};

// A list whose class and interface name are "HexList" (the hex dump's list); otherwise a plain list.
class CHexListUI : public DuiLib::CListUI {
  public:
    DuiLib::LPCTSTR GetClass() const override;
    void* GetInterface(DuiLib::LPCTSTR pstrName) override;
};

// A hex dump row; one text per column (offset, 32 bytes, characters).
class CListEditElementUI : public DuiLib::CListTextElementUI {
  public:
    static constexpr int kMaxColumns = 100;
    void SetText(int iIndex, DuiLib::LPCTSTR pstrText) override;
    using DuiLib::CListTextElementUI::SetText;
};

// Makes a CHexListUI for the class "HexList" (exact) and nothing else.
class CDialogBuilderCallbackEx : public DuiLib::IDialogBuilderCallback {
  public:
    DuiLib::CControlUI* CreateControl(DuiLib::LPCTSTR pstrClass) override;
};

// The hex dump: one row per 32 bytes (offset "0x%08x", 32 byte cells "%02X", the characters).
// Reads "Data_Len" bytes of what SetText is handed.
class CWorkTabHex : public CWorkTabBase {
  public:
    explicit CWorkTabHex(ViewContext& context, const char* skin = "hextab.xml")
        : CWorkTabBase(context, skin) {}
    DuiLib::CDuiString GetText() const override { return ""; }
    void SetText(DuiLib::LPCTSTR data) override;
    DuiLib::CListUI* GetList() const { return m_list; }
    const std::vector<uint8_t>& GetData() const { return m_data; }

    static constexpr int kBytesPerRow = 32;

  protected:
    bool BuildPage(const char* name, const char* shown, const char* skin) override;
    void BindControls() override;
    // A header item from "hexheaderitem.xml" with the text, or NULL.
    DuiLib::CListHeaderItemUI* MakeHeaderItem(const char* text);

    DuiLib::CListUI* m_list = nullptr;
    std::vector<uint8_t> m_data;
    DuiLib::CDialogBuilder m_headerBuilder;
};

// The table: each SetText takes one ListTabRecord (titles or one data row), read within
// "Data_Len" bytes and at most 32 columns.
class CWorkTabList : public CWorkTabHex {
  public:
    explicit CWorkTabList(ViewContext& context) : CWorkTabHex(context, "listtab.xml") {}
    void SetText(DuiLib::LPCTSTR record) override;

  protected:
    void BindControls() override;
};

// A new tab for the type name (ignoring case; NULL or "" is "TextTab"), or NULL.
std::unique_ptr<CWorkTabBase> CreateWorkTab(ViewContext& context, const char* type);

// Reads a decimal custom attribute of a control (missing: 0).
int IntAttribute(const DuiLib::CControlUI* control, const char* name);

}  // namespace vd::resource
