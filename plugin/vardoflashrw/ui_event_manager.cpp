#include "ui_event_manager.h"

#include <strings.h>

#include <platform/ini.h>
#include <platform/private_dir.h>
#include <platform/win_dialogs.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int32_t kFileLimit = 20 * 1024 * 1024;  // reads into a file
constexpr int32_t kViewLimit = 5 * 1024 * 1024;   // reads into the hex view

void Box(const char* text, const char* caption) {
    MessageBox(nullptr, text, caption, MB_OK);
}

}  // namespace

int32_t LeadingDecimal(const char* text) {
    int64_t value = 0;
    for (; text && *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > INT32_MAX) return INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

std::vector<std::string> IniSectionNames(const char* path) {
    std::vector<std::string> names;
    for (uint32_t size = 4096;; size *= 4) {
        std::vector<char> list(size);
        const uint32_t n = vd_ini_get_section_names(list.data(), size, path);
        if (n + 2 >= size && size < (64u << 20)) continue;  // cut: read again with more room
        for (const char* name = list.data(); *name; name += std::strlen(name) + 1) names.emplace_back(name);
        return names;
    }
}

void CUIEventManager::ParseProperties(RunContext* context) {
    m_rows.clear();
    const char* path = context->case_ini_path;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), std::fclose);
    if (!file) return;
    file.reset();
    for (const std::string& section : IniSectionNames(path)) {
        if (section == "global") continue;
        tag_CONTROLINFO row;
        std::memset(&row, 0, sizeof row);
        vd_ini_get_string(section.c_str(), "value", "", row.value, sizeof row.value, path);
        vd_ini_get_string(section.c_str(), "type", VD_CONTROL_TYPE_EDIT, row.type, sizeof row.type, path);
        vd_ini_get_string(section.c_str(), "name", "", row.name, sizeof row.name, path);
        vd_ini_get_string(section.c_str(), "relate", "", row.relate, sizeof row.relate, path);
        vd_ini_get_string(section.c_str(), "ext", "", row.ext, sizeof row.ext, path);
        m_rows.push_back(row);
    }
    // The rows are complete, so pointers into them stay valid until the next parse.
    for (tag_CONTROLINFO& row : m_rows) {
        if (strcasecmp(row.type, VD_CONTROL_TYPE_EDIT) != 0) continue;
        if (std::strstr(row.name, "起始地址"))
            context->start_address = row.value;
        else if (std::strstr(row.name, "读取大小"))
            context->read_size = LeadingDecimal(row.value);
        else if (std::strstr(row.name, "存储路径"))
            context->save_path = row.value;
    }
}

bool CUIEventManager::MallocReadData(int32_t size, std::vector<uint8_t>* buffer) {
    if (size < 0 || size > kViewLimit) {
        Box("不支持大于5M的数据读写!", "错误");
        return false;
    }
    buffer->assign(static_cast<size_t>(size), 0);
    return true;
}

void CUIEventManager::RWThead_s(RunContext* context, ResultCallback callback, const ReaderTables& tables) {
    // The runner ignores a call without a tab name.
    if (callback) callback("false", 6, nullptr);
    std::unique_ptr<CRWBase, void (*)(CRWBase*)> reader(CreateRW(context->rw_type, tables), ReleaseRW);
    if (!reader) return;
    reader->SetDeviceId(context->device_name);
    reader->SetImagePath(context->image_path);

    const int32_t size = context->read_size;
    if (size > kFileLimit) {
        Box("不支持读取大于20M的数据！ ", "警告");
        return;
    }
    // The size read also when it is 0 (a buffer that is never written).
    uint8_t none = 0;
    const char* save_path = context->save_path;
    if (save_path != nullptr && *save_path != '\0') {
        if (size < 0) {
            Box("读数据失败!", "错误");
            return;
        }
        std::vector<uint8_t> buffer(static_cast<size_t>(size), 0);
        if (reader->Read(context->start_address, static_cast<uint64_t>(size), size ? buffer.data() : &none) !=
            0) {
            Box("读数据失败!", "错误");
        } else if (!vd_replace_file(save_path, buffer.data(), buffer.size(), 0644)) {
            Box("数据写入文件失败!", "错误");
        } else {
            Box("读数据成功,数据已写到指定文件!", "提示");
        }
        return;
    }
    std::vector<uint8_t> buffer;
    if (!MallocReadData(size, &buffer)) return;
    if (reader->Read(context->start_address, static_cast<uint64_t>(size), size ? buffer.data() : &none) !=
        0) {
        Box("读数据失败!", "错误");
        return;
    }
    if (callback) callback(size ? buffer.data() : &none, size, VD_RESULT_TAB_HEX);
    Box("读数据成功!", "提示");
}
