/*
 * Creates a window without a visible style whose procedure turns each VD_UM_TOOL_NOTICE message
 * into a Notice at the end of the live object's vector. The constructor sets g_window before it
 * creates the window and the destructor clears it last, so only one NoticeWindow may exist at a
 * time. percents and codes filter the recorded list and keep the order of arrival.
 */
#include "notice_window.h"

#include <string.h>

#include "platform/win_window.h"

namespace vd::test {
namespace {

NoticeWindow* g_window = nullptr;  // the one window of the running test

LRESULT procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == VD_UM_TOOL_NOTICE && g_window) {
        const auto* block = reinterpret_cast<const TOOL_THREAD_PARA_t*>(lParam);
        // strnlen stops at the size of Text, so a text that fills its array without a terminator
        // is still copied within bounds.
        g_window->notices.push_back({static_cast<uint32_t>(wParam), block->Percent, block->Code,
                                     std::string(block->Text, strnlen(block->Text, sizeof block->Text))});
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

NoticeWindow::NoticeWindow() {
    static bool registered = [] {
        WNDCLASS c{};
        c.lpfnWndProc = procedure;
        c.lpszClassName = "vd_download_notice_test";
        return RegisterClass(&c) != 0;
    }();
    (void)registered;
    g_window = this;
    handle_ = reinterpret_cast<uintptr_t>(
        CreateWindowEx(0, "vd_download_notice_test", "notices", 0, 0, 0, 10, 10, nullptr, nullptr));
}

NoticeWindow::~NoticeWindow() {
    if (handle_) DestroyWindow(reinterpret_cast<HWND>(handle_));
    g_window = nullptr;
}

std::vector<uint32_t> NoticeWindow::percents() const {
    std::vector<uint32_t> out;
    for (const Notice& n : notices)
        if (n.kind == VD_NOTICE_PROGRESS) out.push_back(n.percent);
    return out;
}

std::vector<uint32_t> NoticeWindow::codes(uint32_t kind) const {
    std::vector<uint32_t> out;
    for (const Notice& n : notices)
        if (n.kind == kind) out.push_back(n.code);
    return out;
}

}  // namespace vd::test
