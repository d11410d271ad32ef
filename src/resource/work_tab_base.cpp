// The text tab (base of every tab), the resource tab and the tab factory.
#include <cstdlib>
#include <cstring>

#include "ui_find.h"
#include "vd/host_ui.h"
#include "view_context.h"
#include "work_tabs.h"

namespace vd::resource {

using namespace DuiLib;

namespace {

// Both states come from one bitmap: its first 18 by 18 pixels show a normal option, the 18 to
// their right a selected one.
const char* kOptionNormalImage = "file='navigationbar.bmp' source='0,0,18,18' corner='1,1,1,1'";
const char* kOptionSelectedImage = "file='navigationbar.bmp' source='18,0,36,18' corner='1,1,1,1'";
constexpr DWORD kPageBorderColor = 0xFF55A5C7;
constexpr size_t kNameLimit = 1023;  // group and skin names keep at most this many characters

// The size is tested first because resize would pad a shorter name with zero characters. A
// 2000-byte name keeps its first 1023 bytes.
std::string Limited(const char* text) {
    std::string s = OrEmpty(text);
    if (s.size() > kNameLimit) s.resize(kNameLimit);
    return s;
}

}  // namespace

// A null control, a missing attribute and text without a leading number all give 0, so a caller
// cannot tell a missing value from "0".
int IntAttribute(const CControlUI* control, const char* name) {
    const char* value = control ? control->GetCustomAttribute(name) : nullptr;
    return value ? atoi(value) : 0;
}

// ---- CWorkTabBase ----

CWorkTabBase::CWorkTabBase(ViewContext& context, const char* skin)
    : CResourceBase(context), m_skin(Limited(skin)) {}

CWorkTabBase::~CWorkTabBase() = default;

void CWorkTabBase::SetGroup(const char* group) {
    m_group = Limited(group);
}

void CWorkTabBase::SetSkin(const char* skin) {
    m_skin = Limited(skin);
}

// BuildPage has to come first, because it sets the m_layout in which BindControls looks up its
// controls. A failed page fails the load; the result of AddOption does not. The null group makes
// AddOption fall back to m_group, so SetGroup takes effect on the option when called before this.
int CWorkTabBase::LoadTab(const char* name, const char* shown, const char* skin) {
    if (!BuildPage(name, shown, skin)) return -1;
    AddOption(name, shown, skin, nullptr);
    BindControls();
    return 0;
}

// The built page belongs to this method until the page stack takes it, so the failure paths delete
// it. m_layout is set after that point and never receives a page that was deleted here.
bool CWorkTabBase::BuildPageFrom(const char* skin, IDialogBuilderCallback* callback, bool border) {
    CPaintManagerUI* pm = m_context.PaintManager();
    m_pages = dynamic_cast<CTabLayoutUI*>(FindNamed(m_owner, "workspace_tab_page"));
    if (!pm || !m_pages) return false;
    CControlUI* built = m_builder.Create(skin, nullptr, callback, pm);
    auto* page = dynamic_cast<CContainerUI*>(built);
    if (!page) {
        delete built;
        return false;
    }
    if (border) {
        page->SetBorderColor(kPageBorderColor);
        page->SetBorderSize(1);
    }
    if (!m_pages->Add(page)) {
        delete page;
        return false;
    }
    m_layout = page;
    m_pages->SelectItem(page);
    return true;
}

bool CWorkTabBase::BuildPage(const char*, const char*, const char* skin) {
    // An empty skin keeps the one from the constructor or from an earlier SetSkin.
    if (!IsEmptyText(skin)) SetSkin(skin);
    return BuildPageFrom(m_skin.c_str(), nullptr, true);
}

CContainerUI* CWorkTabBase::FindOptionStrip() const {
    return dynamic_cast<CContainerUI*>(FindNamed(m_owner, "workspace_tab_option"));
}

bool CWorkTabBase::AddOption(const char* name, const char* shown, const char*, const char* group) {
    CContainerUI* strip = FindOptionStrip();
    if (!strip) return false;
    auto* option = new COptionUI;
    option->SetName(OrEmpty(name));
    option->SetText(OrEmpty(shown));
    // Allows ten pixels for each byte of the caption, so "Log" may grow to 30.
    option->SetMaxWidth(10 * static_cast<int>(strlen(OrEmpty(shown))));
    option->SetNormalImage(kOptionNormalImage);
    option->SetSelectedImage(kOptionSelectedImage);
    option->SetGroup(group ? group : m_group.c_str());
    if (!strip->Add(option)) {
        delete option;
        return false;
    }
    option->Selected(true, true);
    // The delegate keeps a plain pointer to this tab, so the tab has to outlive the option's
    // notifications.
    option->OnNotify += MakeDelegate(this, &CWorkTabBase::OnOptionNotify);
    return true;
}

void CWorkTabBase::BindControls() {
    m_text = FindNamed(m_layout, "def_text_edit");
}

bool CWorkTabBase::OnOptionNotify(void* param) {
    auto* msg = static_cast<TNotifyUI*>(param);
    // Refresh selects the option itself. As a click is the one notification taken here, that
    // selection does not start another Refresh.
    if (msg && StrEqNoCase(msg->sType.c_str(), DUI_MSGTYPE_CLICK)) Refresh();
    return false;
}

CDuiString CWorkTabBase::GetText() const {
    return m_text ? m_text->GetText() : CDuiString();
}

void CWorkTabBase::SetText(LPCTSTR text) {
    if (m_text) m_text->SetText(text);
}

void CWorkTabBase::SelectOwnPage() {
    if (!m_pages || !m_layout) return;
    // The page stack ignores the selection of a page that is already current. Going through the
    // first page makes the second call a real change, unless this tab is the first page itself.
    m_pages->SelectItem(0);
    m_pages->SelectItem(m_layout);
}

void CWorkTabBase::Refresh() {
    SelectOwnPage();
    if (!m_pages) return;
    CContainerUI* strip = FindOptionStrip();
    if (!strip) return;
    // Page and option are matched by position: with page 2 current, entry 2 of the strip is
    // selected. The two containers therefore have to keep the same order.
    if (auto* option = dynamic_cast<COptionUI*>(strip->GetItemAt(m_pages->GetCurSel())))
        option->Selected(true, true);
}

// ---- CResTab ----

bool CResTab::AddOption(const char* name, const char* shown, const char*, const char*) {
    auto* chooser = dynamic_cast<CComboUI*>(FindOptionStrip());
    if (!chooser) return false;
    auto* entry = new CListLabelElementUI;
    entry->SetName(OrEmpty(name));
    entry->SetText(OrEmpty(shown));
    // The tag leads from the entry back to its tab, so the tab must live as long as the entry can
    // be chosen.
    entry->SetTag(reinterpret_cast<UINT_PTR>(this));
    if (!chooser->Add(entry)) {
        delete entry;
        return false;
    }
    chooser->SelectItem(chooser->GetCount() - 1, false, true);
    chooser->OnNotify += MakeDelegate(this, &CResTab::OnOptionNotify);
    return true;
}

// The tabs of a pane share one chooser and each adds its handler to it, so the chosen tab is taken
// from the entry's tag and may differ from this one. An empty selection or a zero tag is ignored.
bool CResTab::OnOptionNotify(void* param) {
    auto* msg = static_cast<TNotifyUI*>(param);
    if (!msg || !StrEqNoCase(msg->sType.c_str(), DUI_MSGTYPE_ITEMSELECT)) return false;
    auto* chooser = dynamic_cast<CComboUI*>(msg->pSender);
    if (!chooser) return false;
    CControlUI* entry = chooser->GetItemAt(chooser->GetCurSel());
    auto* chosen = entry ? reinterpret_cast<CResTab*>(entry->GetTag()) : nullptr;
    if (!chosen) return false;
    chosen->SelectOwnPage();
    if (CPaintManagerUI* pm = m_context.PaintManager(); pm && chosen->GetLayout())
        pm->SendNotify(chosen->GetLayout(), VD_NOTIFY_RES_SELECT_CHANGED,
                       reinterpret_cast<WPARAM>(chosen->m_sName.c_str()), 0);
    return false;
}

void CResTab::Refresh() {
    // The base version also selects a COptionUI in the strip; the entries of this chooser are list
    // elements, so bringing the page forward is all that is left.
    SelectOwnPage();
}

// ---- factory ----

std::unique_ptr<CWorkTabBase> CreateWorkTab(ViewContext& context, const char* type) {
    if (IsEmptyText(type) || StrEqNoCase(type, "TextTab")) return std::make_unique<CWorkTabBase>(context);
    if (StrEqNoCase(type, "ExecuteTab")) return std::make_unique<CWorkTabExecuteBin>(context);
    if (StrEqNoCase(type, "HexTab")) return std::make_unique<CWorkTabHex>(context);
    if (StrEqNoCase(type, "ListTab")) return std::make_unique<CWorkTabList>(context);
    if (StrEqNoCase(type, "ResTab")) return std::make_unique<CResTab>(context);
    // An unknown type gives no tab, so the caller has to test the result. A tab that is returned
    // has no page until LoadTab runs.
    return nullptr;
}

}  // namespace vd::resource
