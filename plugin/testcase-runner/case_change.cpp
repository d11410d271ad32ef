// Adding, modifying and removing a case of the store. A failure part-way leaves what was already
// copied or deleted as it is; no step ever writes outside the platform folder, and no step replaces
// or deletes a library that another case names.
#include <sys/stat.h>
#include <unistd.h>

#include "case_store.h"
#include "platform/ini.h"
#include "platform/win_messages.h"
#include "store_paths.h"

namespace runner {

namespace {

constexpr const char* kTip = "提示";
constexpr const char* kWarning = "警告";

// Shown when a name that must become a file name of the platform folder is anything else.
void RefuseName(const std::string& name) {
    ShowMessage("名称无效，只能是一个文件名（不含路径、换行）：" + name, kWarning);
}

bool WriteCaseSection(const std::string& table, const std::string& section, const CaseFields& fields) {
    bool ok =
        vd_ini_write_string(section.c_str(), RUNNER_KEY_PLATFORM, fields.platformname.c_str(), table.c_str());
    ok = vd_ini_write_string(section.c_str(), RUNNER_KEY_CASENAME, fields.casename.c_str(), table.c_str()) &&
         ok;
    ok =
        vd_ini_write_string(section.c_str(), RUNNER_KEY_DLLPATH, fields.dllpath.c_str(), table.c_str()) && ok;
    ok = vd_ini_write_string(section.c_str(), RUNNER_KEY_PROPERTYFILE, fields.properfyfilepath.c_str(),
                             table.c_str()) &&
         ok;
    if (!ok) ShowMessage("写入用例表失败！", kTip);
    return ok;
}

}  // namespace

int CaseStore::ApplyCaseChange(int mode, const TestCaseRecord& record) {
    GetPluginInfo();
    if (!IsPlainComponent(record.platform)) {
        if (mode != kCaseRemove && record.platform.empty()) {
            ShowMessage("请选择平台", kWarning);
        } else {
            RefuseName(record.platform);
        }
        return -1;
    }
    std::string folder = PlatformFolder(record.platform);
    if (mode == kCaseRemove) return RemoveCase(folder, record);
    if (mode != kCaseAdd && mode != kCaseModify) return -1;
    if (CheckNewCase(record, folder + RUNNER_CASE_TABLE) != 0) return -1;
    std::string library_file = LastComponent(record.library_path);
    if (mode == kCaseAdd) return AddCase(folder, record, library_file);
    return ModifyCase(folder, record, library_file);
}

int CaseStore::RemoveCase(const std::string& folder, const TestCaseRecord& record) {
    std::string table = folder + RUNNER_CASE_TABLE;
    const std::string& library = selected_.dllpath;
    if (!IsPlainComponent(record.section_name)) {
        RefuseName(record.section_name);
        return -1;
    }
    if (!library.empty() && !IsPlainComponent(library)) {
        RefuseName(library);
        return -1;
    }
    if (release_last_library) release_last_library();
    if (!library.empty() && !OtherCaseUsesLibrary(table, library, record.section_name))
        unlink((folder + library).c_str());
    unlink((folder + record.section_name + ".ini").c_str());
    vd_ini_write_string(record.section_name.c_str(), nullptr, nullptr, table.c_str());
    if (clear_property_pane) clear_property_pane();
    ShowMessage("移除成功！", kTip);
    return 0;
}

int CaseStore::CheckNewCase(const TestCaseRecord& record, const std::string& table) {
    if (record.case_name.empty()) {
        ShowMessage("请写入插件名称", kWarning);
        return -1;
    }
    if (!IsPlainComponent(record.case_name) || record.section_name != record.case_name) {
        RefuseName(record.case_name);
        return -1;
    }
    if (HasLineBreak(record.property_path) || HasLineBreak(record.library_path)) {
        RefuseName(HasLineBreak(record.property_path) ? record.property_path : record.library_path);
        return -1;
    }
    ReadSectionList(table);
    for (const std::string& section : sections_) {
        if (section == record.case_name && record.case_name != record.previous_name) {
            ShowMessage("用例名称出现重复！", kTip);
            return -1;
        }
    }
    return 0;
}

int CaseStore::AddCase(const std::string& folder, const TestCaseRecord& record,
                       const std::string& library_file) {
    if (!IsPlainComponent(library_file)) {
        RefuseName(library_file);
        return -1;
    }
    std::string library_target = folder + library_file;
    bool known = false;
    for (const LibraryEntry& entry : libraries_) known = known || entry.name == library_file;
    // Any file of that name is refused: a library must never replace another case's library or a
    // file of the store (its table, a property file).
    if (known || FileExists(library_target)) {
        ShowMessage("目录下已存在该名称插件", kTip);
        return -1;
    }
    if (!CopyFileReplacing(record.library_path, library_target)) {
        ShowMessage("添加插件失败！", kTip);
        return -1;
    }
    std::string property_target = folder + record.case_name + ".ini";
    if (!IsSameFile(record.property_path, property_target)) {
        if (record.property_path.empty()) {
            if (ShowMessage("不需要添加配置档？？", kTip, MB_YESNO) != IDYES) return -1;
        } else if (!CopyFileReplacing(record.property_path, property_target)) {
            ShowMessage("添加配置文件失败！", kTip);
            return -1;
        }
    }
    CaseFields fields{record.case_name, library_file,
                      record.property_path.empty() ? "" : record.case_name + ".ini", record.platform};
    if (!WriteCaseSection(folder + RUNNER_CASE_TABLE, record.section_name, fields)) return -1;
    ShowMessage("添加成功！", kTip);
    GetPluginInfo();
    return 0;
}

int CaseStore::ModifyCase(const std::string& folder, const TestCaseRecord& record, std::string library_file) {
    if (!IsPlainComponent(selected_.dllpath)) {
        RefuseName(selected_.dllpath);
        return -1;
    }
    if (!selected_.properfyfilepath.empty() && !IsPlainComponent(selected_.properfyfilepath)) {
        RefuseName(selected_.properfyfilepath);
        return -1;
    }
    if (release_last_library) release_last_library();
    std::string stored = selected_.properfyfilepath;
    if (ModifyProperty(folder, record, stored) != 0) return -1;
    if (ModifyLibrary(folder, record, library_file) != 0) return -1;
    std::string table = folder + RUNNER_CASE_TABLE;
    CaseFields fields{record.case_name, library_file, record.property_path.empty() ? "" : stored,
                      record.platform};
    if (!WriteCaseSection(table, record.section_name, fields)) return -1;
    if (record.case_name != record.previous_name && !record.previous_name.empty())
        vd_ini_write_string(record.previous_name.c_str(), nullptr, nullptr, table.c_str());
    ShowMessage("保存成功！", kTip);
    return 0;
}

int CaseStore::ModifyProperty(const std::string& folder, const TestCaseRecord& record, std::string& stored) {
    std::string current = stored.empty() ? "" : folder + stored;
    const std::string& chosen = record.property_path;
    if (chosen == current || (!current.empty() && IsSameFile(chosen, current))) return 0;
    if (chosen.empty()) {
        if (ShowMessage("不需要添加配置档？？", kTip, MB_YESNO) != IDYES) return -1;
        if (!current.empty()) unlink(current.c_str());
        return 0;
    }
    if (chosen == stored) return 0;
    if (HasSeparator(chosen)) {
        std::string target = folder + record.case_name + ".ini";
        if (!IsSameFile(chosen, target) && !CopyFileReplacing(chosen, target)) {
            ShowMessage("添加配置文件失败！", kTip);
            return -1;
        }
        stored = record.case_name + ".ini";
        return 0;
    }
    if (chosen.size() > 1) {
        ShowMessage("配置档名称必须同测试用例相同", kTip);
        return -1;
    }
    return 0;
}

int CaseStore::ModifyLibrary(const std::string& folder, const TestCaseRecord& record,
                             std::string& library_file) {
    std::string current = folder + selected_.dllpath;
    std::string table = folder + RUNNER_CASE_TABLE;
    const std::string& chosen = record.library_path;
    if (chosen == current || IsSameFile(chosen, current) || chosen == selected_.dllpath) {
        library_file = selected_.dllpath;
        return 0;
    }
    if (!IsPlainComponent(library_file)) {
        RefuseName(library_file);
        return -1;
    }
    std::string target = folder + library_file;
    // A file of the new name that is not this case's library belongs to another case or the store.
    if (FileExists(target) && !IsSameFile(target, current) && !IsSameFile(target, chosen)) {
        ShowMessage("目录下已存在该名称插件", kTip);
        return -1;
    }
    if (HasSeparator(chosen)) {
        if (!IsSameFile(chosen, target) && !CopyFileReplacing(chosen, target)) {
            ShowMessage("添加插件失败！", kTip);
            return -1;
        }
        if (library_file != selected_.dllpath) {
            chmod(current.c_str(), 0644);
            if (!OtherCaseUsesLibrary(table, selected_.dllpath, record.previous_name))
                unlink(current.c_str());
        }
        return 0;
    }
    if (OtherCaseUsesLibrary(table, selected_.dllpath, record.previous_name)) {
        if (!CopyFileReplacing(current, target)) {
            ShowMessage("添加插件失败！", kTip);
            return -1;
        }
    } else if (rename(current.c_str(), target.c_str()) != 0) {
        ShowMessage("添加插件失败！", kTip);
        return -1;
    }
    return 0;
}

}  // namespace runner
