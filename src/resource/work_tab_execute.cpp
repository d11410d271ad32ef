// The output tab: text in a rich edit and a search box that finds the next occurrence of its text.
#include "ui_find.h"
#include "view_context.h"
#include "work_tabs.h"

namespace vd::resource {

using namespace DuiLib;

namespace {

// Lowers A to Z only, as the search compares bytes.
std::string LowerAscii(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

CRichEditUI* CWorkTabExecuteBin::RichEdit() const {
    return dynamic_cast<CRichEditUI*>(m_text);
}

bool CWorkTabExecuteBin::BuildPage(const char* name, const char* shown, const char* skin) {
    if (!CWorkTabBase::BuildPage(name, shown, skin)) return false;
    m_search = FindNamed(m_layout, "shell_commond_Edit_command");
    if (m_search) m_search->OnNotify += MakeDelegate(this, &CWorkTabExecuteBin::OnSearchNotify);
    return true;
}

void CWorkTabExecuteBin::BindControls() {
    CWorkTabBase::BindControls();
    CRichEditUI* edit = RichEdit();
    if (!edit) return;
    edit->SetLimitText(kTextLimit);
    edit->OnNotify += MakeDelegate(this, &CWorkTabExecuteBin::OnTextNotify);
    edit->SetEventMask(edit->GetEventMask() | ENM_CHANGE);
    edit->SetFocus();
}

void CWorkTabExecuteBin::SetText(LPCTSTR text) {
    if (!m_text) return;
    m_text->SetText(text);
    m_text->Invalidate();
    if (CRichEditUI* edit = RichEdit()) edit->SetSel(0, 0);
}

bool CWorkTabExecuteBin::OnSearchNotify(void* param) {
    auto* msg = static_cast<TNotifyUI*>(param);
    if (msg && StrEqNoCase(msg->sType.c_str(), DUI_MSGTYPE_RETURN)) Find();
    return true;
}

bool CWorkTabExecuteBin::OnTextNotify(void* param) {
    auto* msg = static_cast<TNotifyUI*>(param);
    if (msg && msg->pSender == m_text && StrEqNoCase(msg->sType.c_str(), DUI_MSGTYPE_TEXTCHANGED))
        m_changes = (m_changes + 1) % kCounterWrap;
    return false;
}

void CWorkTabExecuteBin::Find() {
    CRichEditUI* edit = RichEdit();
    if (!edit || !m_search) return;
    // At most two rounds: the second is the wrap-around to the start.
    for (int round = 0; round < 2; ++round) {
        if (m_changes != m_snapshotAt) {
            // A copy of the whole text (the control's length counts UTF-16 units, not bytes).
            m_snapshot = LowerAscii(edit->GetText());
            m_searchPos = 0;
            m_snapshotAt = m_changes;
        }
        std::string wanted = m_search->GetText();
        if (!StrEqNoCase(wanted.c_str(), m_pattern.c_str())) {
            m_pattern = LowerAscii(wanted);
            m_searchPos = 0;
        }
        if (m_snapshot.empty() || m_pattern.empty()) return;
        size_t found =
            m_searchPos <= m_snapshot.size() ? m_snapshot.find(m_pattern, m_searchPos) : std::string::npos;
        if (found != std::string::npos) {
            m_searchPos = found + m_pattern.size();
            int end = ByteOffsetToUtf16(m_snapshot, m_searchPos);
            int length = Utf16Length(m_pattern);
            edit->SetFocus();
            edit->SetSel(end - length, end);
            return;
        }
        if (m_searchPos == 0) return;
        m_changes = (m_changes + 1) % kCounterWrap;  // forces a new snapshot searched from the start
    }
}

}  // namespace vd::resource
