#include "host_notice.h"

#include <stdio.h>
#include <string.h>

#include "debug_print.h"
#include "language_texts.h"
#include "platform/codepage.h"
#include "platform/win_window.h"
#include "tools_state.h"

namespace vd::tools {
namespace {

constexpr size_t kLeftTimeArea = 128;  // the remaining-time text holds at most 127 characters
constexpr int kLeftTimeTextId = 45;
constexpr size_t kLanguageTextMin = 10;

struct NumberedError {
    uint32_t number;
    const char* text;
};

constexpr NumberedError kErrors[] = {
    {256, "检测失败"},
    {257, "打开固件包失败"},
    {258, "关闭固件包失败"},
    {259, "打开USB设备失败"},
    {260, "关闭USB设备失败"},
    {262, "初始化下载表失败"},
    {263, "验证private分区数据失败"},
    {264, "sn 号验证失败"},
    {265, "强制擦除key失败"},
    {352, "烧写BOOT0失败"},
    {353, "烧写BOOT1失败"},
    {354, "烧写MBR失败"},
    {356, "烧写失败4"},
    {357, "烧写失败5"},
    {368, "上传mbr失败"},
    {370, "烧写private分区失败"},
};

// The base T: estimated seconds of the whole burn, taken once per load at the first notice.
uint64_t time_base(uint64_t image_size) {
    LibraryState& s = library_state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.time_base_taken) {
        s.time_base = image_size ? (image_size >> 22) + 80 : 300;
        s.time_base_taken = true;
    }
    return s.time_base;
}

// Text 45, fetched once per load when the language module is ready; "" when unusable.
std::string left_time_format() {
    if (!exist_multiple_lang_tips()) return std::string();
    LibraryState& s = library_state();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.text45_fetched) return s.text45;
    }
    std::string text = tools_fetch_language_text(kLeftTimeTextId, kLanguageTextMin);
    // Used as a format only when it takes exactly the minutes and the seconds.
    if (!format_has_int_conversions(text, 2)) text.clear();
    std::lock_guard<std::mutex> guard(s.lock);
    s.text45 = text;
    s.text45_fetched = true;
    return s.text45;
}

void set_text(TOOL_THREAD_PARA_t* block, const char* text) {
    memset(block->Text, 0, sizeof block->Text);
    // NUL-terminated when shorter than the field; a text of exactly 512 bytes fills it.
    if (text) memcpy(block->Text, text, strnlen(text, sizeof block->Text));
}

}  // namespace

void tools_deliver_notice(uintptr_t window, uint32_t kind, TOOL_THREAD_PARA_t* block) {
    if (!window) return;
    SendMessage(reinterpret_cast<HWND>(window), VD_UM_TOOL_NOTICE, kind, reinterpret_cast<LPARAM>(block));
}

std::string tools_commu_left_time(uint64_t image_size, uint32_t remaining) {
    const uint64_t x = time_base(image_size) * remaining;
    const unsigned minutes = static_cast<unsigned>(x / 6000);
    const unsigned seconds = static_cast<unsigned>((x / 100) % 60);
    char area[kLeftTimeArea] = {};
    const std::string format = left_time_format();
    if (!format.empty()) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        snprintf(area, sizeof area, format.c_str(), minutes, seconds);
#pragma GCC diagnostic pop
        return area;
    }
    if (minutes == 0 && seconds == 0) return std::string();
    const bool chinese = vd_codepage_get() == 936;
    std::string text = chinese ? "剩余 " : "Left ";
    if (minutes) text += std::to_string(minutes) + (chinese ? " 分 " : " minute ");
    if (seconds) text += std::to_string(seconds) + (chinese ? " 秒" : " second");
    if (chinese) text = vd_recode(VD_CP_UTF8, VD_CP_ACP, text);
    return text.substr(0, kLeftTimeArea - 1);
}

const char* tools_status_text(uint32_t index) {
    static const char* const kPartTexts[] = {
        "Downing the PART0.", "Downing the PART1.", "Downing the PART2.", "Downing the PART3.",
        "Downing the PART4.", "Downing the PART5.", "Downing the PART6.", "Downing the PART7.",
        "Downing the PART8.", "Downing the PART9.", "Downing the PARTA.", "Downing the PARTB.",
    };
    if (index == 83) return "Downing the MBR.";
    if (index == 84) return "Downing update boot.";
    if (index >= 86 && index < 86 + sizeof kPartTexts / sizeof kPartTexts[0]) return kPartTexts[index - 86];
    return "";
}

int tools_commu_send_progress(TOOL_THREAD_PARA_t* block, uint32_t percent) {
    if (percent > 100) {
        tools_debug_print("ERR: progress_info = %d > 100,too big\n", static_cast<int>(percent));
        return -1;
    }
    block->Percent = percent;
    set_text(block, tools_commu_left_time(tools_get_image_size(block->ImagePath), 100 - percent).c_str());
    tools_deliver_notice(block->Hwnd, VD_NOTICE_PROGRESS, block);
    return 0;
}

int tools_commu_send_status(TOOL_THREAD_PARA_t* block, uint32_t index) {
    set_text(block, tools_status_text(index));
    block->Code = index;
    tools_deliver_notice(block->Hwnd, VD_NOTICE_STATUS, block);
    return 0;
}

int tools_commu_send_error(TOOL_THREAD_PARA_t* block, uint32_t number, const char* text) {
    block->Code = number;
    set_text(block, nullptr);
    if (text && strlen(text) > sizeof block->Text) {
        tools_debug_print("PANIC : tools_commu_send_error() : err_msg tool long\n");
        return -1;
    }
    set_text(block, text);
    tools_deliver_notice(block->Hwnd, VD_NOTICE_ERROR, block);
    return 0;
}

int tools_commu_send_finish(TOOL_THREAD_PARA_t* block) {
    tools_deliver_notice(block->Hwnd, VD_NOTICE_FINISH, block);
    return 0;
}

int tools_send_numbered_error(TOOL_THREAD_PARA_t* block, uint32_t number) {
    for (const NumberedError& e : kErrors)
        if (e.number == number)
            return tools_commu_send_error(block, number, vd_recode(VD_CP_UTF8, VD_CP_ACP, e.text).c_str());
    return tools_commu_send_error(block, number, nullptr);
}

}  // namespace vd::tools
