#include "case_store.h"

#include <dirent.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>

#include "common/ini_table.h"
#include "common/module_dir.h"
#include "platform/debug_output.h"
#include "platform/ini.h"
#include "platform/module.h"
#include "platform/win_dialogs.h"
#include "store_paths.h"

namespace runner {

namespace {

std::string ReadIni(const std::string& section, const char* key, const char* def, size_t size,
                    const std::string& file) {
    std::vector<char> buffer(size, 0);
    vd_ini_get_string(section.c_str(), key, def, buffer.data(), uint32_t(size), file.c_str());
    return buffer.data();
}

void CopyText(char* field, size_t size, const std::string& text) {
    memset(field, 0, size);
    memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// A library's record comes from outside: every text field ends inside its field.
void TerminateFields(PluginInfo& info) {
    info.author[sizeof info.author - 1] = 0;
    info.date[sizeof info.date - 1] = 0;
    info.description[sizeof info.description - 1] = 0;
    info.guid[sizeof info.guid - 1] = 0;
    info.module[sizeof info.module - 1] = 0;
    info.stage[sizeof info.stage - 1] = 0;
}

bool QueryLibrary(const std::string& path, PluginInfo* info) {
    void* module = vd_module_load(path.c_str());
    if (!module) return false;
    bool ok = false;
    auto get = reinterpret_cast<PluginGetInterfaceFn>(vd_module_symbol(module, "GetInterface"));
    const PluginInterface* table = get ? get(nullptr) : nullptr;
    if (table && table->GetInfo) {
        *info = PluginInfo{};
        ok = table->GetInfo(info) == 0;
        TerminateFields(*info);
    }
    vd_module_unload(module);
    return ok;
}

}  // namespace

int ShowMessage(const std::string& text, const char* caption, unsigned type) {
    return MessageBox(nullptr, text.c_str(), caption, type);
}

std::string CaseStore::Root() {
    char dir[1024];
    if (GetModuleDir("functions/base/", dir, sizeof dir) < 0) return "";
    return dir;
}

std::string CaseStore::GlobalIni() {
    char path[1024];
    if (GetModuleDir("config/global.ini", path, sizeof path) < 0) return "";
    return path;
}

std::string CaseStore::PlatformFolder(const std::string& platform) {
    return Root() + platform + "/";
}

std::string CaseStore::CaseTable(const std::string& platform) {
    return PlatformFolder(platform) + RUNNER_CASE_TABLE;
}

int CaseStore::ReadSectionList(const std::string& file) {
    ClearSections();
    if (!FileExists(file)) return 0;
    std::vector<std::string> names;
    GetIniSectionNames(names, file.c_str());
    for (const std::string& name : names) {
        if (name == "global") continue;
        tag_CONTROLINFO row{};
        CopyText(row.value, sizeof row.value, ReadIni(name, "value", "", sizeof row.value, file));
        CopyText(row.type, sizeof row.type,
                 ReadIni(name, "type", VD_CONTROL_TYPE_EDIT, sizeof row.type, file));
        CopyText(row.name, sizeof row.name, ReadIni(name, "name", "", sizeof row.name, file));
        CopyText(row.relate, sizeof row.relate, ReadIni(name, "relate", "", sizeof row.relate, file));
        CopyText(row.ext, sizeof row.ext, ReadIni(name, "ext", "", sizeof row.ext, file));
        sections_.push_back(name);
        rows_.push_back(row);
    }
    return int(sections_.size());
}

int CaseStore::ListPlatforms(std::vector<std::string>& list) {
    std::string root = Root();
    vd_debug_printf("%s*.*\n", root.c_str());
    DIR* dir = root.empty() ? nullptr : opendir(root.c_str());
    if (!dir) return -1;
    std::vector<std::string> found;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (lstat((root + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) found.push_back(name);
    }
    closedir(dir);
    std::sort(found.begin(), found.end());
    list.insert(list.end(), found.begin(), found.end());
    return int(found.size());
}

int CaseStore::ListLibraryFiles(const std::string& folder, std::vector<std::string>& list) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return 0;
    std::vector<std::string> found;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        size_t at = name.find(".so");
        if (at == std::string::npos || at == 0) continue;
        struct stat st {};
        if (stat(JoinPath(folder, name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) found.push_back(name);
    }
    closedir(dir);
    std::sort(found.begin(), found.end());
    list.insert(list.end(), found.begin(), found.end());
    return 0;
}

int CaseStore::GetPluginInfo() {
    libraries_.clear();
    std::string folder = PlatformFolder(RUNNER_PLATFORM_ALL);
    vd_debug_printf("%s\n", folder.c_str());
    std::vector<std::string> names;
    ListLibraryFiles(folder, names);
    int result = 0;
    for (const std::string& name : names) {
        LibraryEntry entry;
        entry.name = name;
        entry.has_info = QueryLibrary(folder + name, &entry.info);
        if (!entry.has_info) result = -1;
        libraries_.push_back(entry);
    }
    return result;
}

const LibraryEntry* CaseStore::InfoOf(const std::string& library) const {
    for (const LibraryEntry& entry : libraries_)
        if (entry.name == library && entry.has_info) return &entry;
    return nullptr;
}

CaseFields ReadCaseFields(const std::string& table, const std::string& section) {
    CaseFields fields;
    fields.casename = ReadIni(section, RUNNER_KEY_CASENAME, "", 100, table);
    fields.dllpath = ReadIni(section, RUNNER_KEY_DLLPATH, "", 260, table);
    fields.properfyfilepath = ReadIni(section, RUNNER_KEY_PROPERTYFILE, "", 260, table);
    fields.platformname = ReadIni(section, RUNNER_KEY_PLATFORM, "", 100, table);
    return fields;
}

void CaseStore::ReadSelectedCase(const std::string& section) {
    std::string table = CaseTable(RUNNER_PLATFORM_ALL);
    if (!FileExists(table)) return;
    selected_ = section.empty() ? CaseFields{} : ReadCaseFields(table, section);
}

bool CaseStore::OtherCaseUsesLibrary(const std::string& table, const std::string& file,
                                     const std::string& except) {
    std::vector<std::string> names;
    GetIniSectionNames(names, table.c_str());
    for (const std::string& name : names) {
        if (name == except || name == "global") continue;
        if (ReadIni(name, RUNNER_KEY_DLLPATH, "", 260, table) == file) return true;
    }
    return false;
}

}  // namespace runner
