// The hex dump tab, the table tab and the list classes they build their pages with.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/debug_output.h"
#include "ui_find.h"
#include "vd/host_ui.h"
#include "vd/le.h"
#include "view_context.h"
#include "work_tabs.h"

namespace vd::resource {

using namespace DuiLib;

// ---- CHexListUI, CListEditElementUI, CDialogBuilderCallbackEx ----

LPCTSTR CHexListUI::GetClass() const {
    return "HexList";
}

void* CHexListUI::GetInterface(LPCTSTR pstrName) {
    // The comparison is exact. Other names go to the base class, so code that asks for an ordinary
    // list still gets one.
    if (pstrName && strcmp(pstrName, "HexList") == 0) return this;
    return CListUI::GetInterface(pstrName);
}

void CListEditElementUI::SetText(int iIndex, LPCTSTR pstrText) {
    // Drops columns from 100 up. A hex row stays well below that, as its last column is 33.
    if (iIndex >= kMaxColumns) return;
    CListTextElementUI::SetText(iIndex, pstrText);
}

CControlUI* CDialogBuilderCallbackEx::CreateControl(LPCTSTR pstrClass) {
    if (pstrClass && strcmp(pstrClass, "HexList") == 0) return new CHexListUI;
    return nullptr;
}

// ---- CWorkTabHex ----

bool CWorkTabHex::BuildPage(const char*, const char*, const char*) {
    // The page always comes from the tab's own skin; "HexList" in it becomes a CHexListUI.
    CDialogBuilderCallbackEx callback;
    // A skin handed to LoadTab has no effect here; SetSkin has to be called before it to change
    // the page. The page gets no border.
    return BuildPageFrom(m_skin.c_str(), &callback, false);
}

// The first call reads the XML file and later calls build from the markup already loaded, so 32
// headers cost one read. The caller owns the item until a header accepts it.
CListHeaderItemUI* CWorkTabHex::MakeHeaderItem(const char* text) {
    CControlUI* built =
        m_headerBuilder.IsLoaded()
            ? m_headerBuilder.Create(nullptr, m_context.PaintManager())
            : m_headerBuilder.Create("hexheaderitem.xml", nullptr, nullptr, m_context.PaintManager());
    auto* item = dynamic_cast<CListHeaderItemUI*>(built);
    if (!item) {
        delete built;
        return nullptr;
    }
    item->SetText(OrEmpty(text));
    return item;
}

void CWorkTabHex::BindControls() {
    m_list = dynamic_cast<CListUI*>(FindNamed(m_layout, "hex_data_pan"));
    if (!m_list) return;
    CListHeaderUI* header = m_list->GetHeader();
    for (int n = 0; n < kBytesPerRow; ++n) {
        char text[12];
        snprintf(text, sizeof text, "%d", n);
        CListHeaderItemUI* item = MakeHeaderItem(text);
        if (!item) break;
        // Column 0 holds the offset, so byte n goes to position n + 1. If the skin supplies two
        // items, the bytes go between them and the second ends up as column 33, above the
        // characters. The minimum keeps the position valid when the skin supplies fewer.
        if (!header->AddAt(item, std::min(n + 1, header->GetCount()))) delete item;
    }
}

// The argument is raw bytes and may contain zeros, so its length comes from "Data_Len", which has
// to be set before the call. The old dump is removed first; null data or a length of 0 leaves the
// list empty.
void CWorkTabHex::SetText(LPCTSTR data) {
    vd_debug_output("begin...\n");
    if (!m_list) return;
    m_list->RemoveAll();
    m_data.clear();
    // clear alone would keep the memory of a large earlier dump.
    m_data.shrink_to_fit();
    int n = IntAttribute(this, "Data_Len");
    if (n <= 0 || !data) return;
    m_data.assign(reinterpret_cast<const uint8_t*>(data), reinterpret_cast<const uint8_t*>(data) + n);

    char cell[16];
    char chars[kBytesPerRow + 1];
    // The inner loop advances i, the outer one the offset. For 40 bytes the first row is
    // 0x00000000 with 32 bytes, the second 0x00000020 with 8 bytes and 24 blank cells.
    for (size_t i = 0, offset = 0; i < m_data.size(); offset += kBytesPerRow) {
        vd_debug_output("for...\n");
        auto* row = new CListEditElementUI;
        if (!m_list->Add(row)) {
            delete row;
            break;
        }
        snprintf(cell, sizeof cell, "0x%08x", static_cast<unsigned>(offset));
        row->SetText(0, cell);
        int used = 0;
        for (; used < kBytesPerRow && i < m_data.size(); ++used, ++i) {
            uint8_t byte = m_data[i];
            snprintf(cell, sizeof cell, "%02X", byte);
            row->SetText(used + 1, cell);
            // Bytes outside printable ASCII become a dot: 0x41 shows as "A", 0x0A as ".". This
            // also keeps a zero byte from ending the string early.
            chars[used] = (byte >= 0x20 && byte <= 0x7E) ? static_cast<char>(byte) : '.';
        }
        chars[used] = '\0';
        for (int empty = used; empty < kBytesPerRow; ++empty) row->SetText(empty + 1, "");
        row->SetText(kBytesPerRow + 1, chars);
    }
    m_list->NeedUpdate();
    m_list->SelectItem(0, false, true);
}

// ---- CWorkTabList ----

void CWorkTabList::BindControls() {
    // No byte headers are added as in the hex dump; the columns come from the records given to
    // SetText.
    m_list = dynamic_cast<CListUI*>(FindNamed(m_layout, "hex_data_pan"));
}

void CWorkTabList::SetText(LPCTSTR data) {
    if (!m_list) return;
    CListHeaderUI* header = m_list->GetHeader();
    // A missing "Data_Append" counts as 0 and starts a new table. To add rows below existing
    // titles it has to be nonzero before each call. The clearing comes before the record is
    // checked, so a bad record still empties the table.
    if (IntAttribute(this, "Data_Append") == 0) {
        m_list->RemoveAll();
        header->RemoveAll();
    }
    // The record is read within the length handed over: the cells that fit, at most 32.
    int length = IntAttribute(this, "Data_Len");
    if (!data || length < VD_LIST_TAB_HEADER_SIZE) return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    int32_t declared = static_cast<int32_t>(vd_le32(bytes));
    int32_t headerFlag = static_cast<int32_t>(vd_le32(bytes + 4));
    int fitting = (length - VD_LIST_TAB_HEADER_SIZE) / VD_LIST_TAB_CELL_SIZE;
    // The declared count is not taken on its own: a record that declares 40 columns but has room
    // for 3 cells gives 3. A negative count fails the next test, which also keeps the width
    // division from dividing by zero.
    int columns = std::min({declared, fitting, static_cast<int>(VD_LIST_TAB_MAX_COLUMNS)});
    if (columns < 1) return;
    auto cellText = [&](int i) {
        const char* cell = data + VD_LIST_TAB_HEADER_SIZE + static_cast<size_t>(i) * VD_LIST_TAB_CELL_SIZE;
        // Reading stops one byte before the end of the cell, so a cell without a terminator does
        // not run into its neighbour.
        return std::string(cell, strnlen(cell, VD_LIST_TAB_CELL_SIZE - 1));
    };
    int width = m_list->GetFixedWidth() / columns;
    bool titles = headerFlag == 1;
    if (titles) header->RemoveAll();
    // Starts at the number of existing headers. A row of 5 columns under 3 titles adds two blank
    // headers; a row that fits adds none.
    for (int i = header->GetCount(); i < columns; ++i) {
        CListHeaderItemUI* item = MakeHeaderItem(titles ? cellText(i).c_str() : "");
        if (!item) break;
        item->SetFixedWidth(width);
        if (!header->Add(item)) delete item;
    }
    if (titles) return;
    auto* row = new CListTextElementUI;
    if (!m_list->Add(row)) {
        delete row;
        return;
    }
    for (int i = 0; i < columns; ++i) row->SetText(i, cellText(i).c_str());
    m_list->NeedUpdate();
}

}  // namespace vd::resource
