#include "language_texts.h"

#include <ctype.h>
#include <string.h>

#include "debug_print.h"
#include "platform/module.h"
#include "tools_state.h"
#include "vd/plugin_centre.h"

namespace vd::tools {
namespace {

constexpr const char* kLanguageFile = "Brisling.lan";

// Loads the language module through the plug-in centre and its file by absolute path, from the
// program directory; the process's current folder is never changed. Non-zero when loaded.
int IniLanPlg(const LanguageInterface** out) {
    // The plug-in centre stays loaded: the language module it loaded lives in it.
    void* centre = vd_module_load("VdPluginVector.dll");
    auto get_man =
        centre ? reinterpret_cast<GetPluginManFn>(vd_module_symbol(centre, "GetPluginMan")) : nullptr;
    const PluginCenterInterface* man = get_man ? get_man() : nullptr;
    if (!man) {
        tools_debug_print("WRN: fail in LoadPluginCenter, f(%s)L%d\n", "IniLanPlg", 45);
        return 0;
    }
    PluginTableRow row;
    memset(&row, 0, sizeof row);
    strncpy(row.guid, VD_LANGUAGE_GUID_DOWNLOAD, sizeof row.guid - 1);
    strncpy(row.module, "Mullion.dll", sizeof row.module - 1);
    if (!man->LoadPlugin(&row)) {
        tools_debug_print("WRN: fail in pMain->LoadPlugin, f(%s)L%d\n", "IniLanPlg", 51);
        return 0;
    }
    *out = static_cast<const LanguageInterface*>(man->QueryInterface(VD_LANGUAGE_GUID_DOWNLOAD));
    if (!*out) {
        tools_debug_print("WRN: fail in pMain->QueryInterface, f(%s)L%d\n", "IniLanPlg", 56);
        return 0;
    }
    const std::string path = vd_program_dir() + "/" + kLanguageFile;
    return (*out)->LoadLanguageFile(path.c_str());
}

}  // namespace

bool exist_multiple_lang_tips() {
    LibraryState& s = library_state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.language_ready) return true;
    const LanguageInterface* language = nullptr;
    const int loaded = IniLanPlg(&language);
    if (!loaded) {
        tools_debug_print("WRN: f(%s)L%d, Fail to init plg of iniLan, \"Please update Brisling\"\n",
                          "exist_multiple_lang_tips", 94);
        return false;
    }
    if (!language) {
        tools_debug_print("Panic f(%s)L%d, plg of iniLan is NULL after initial\n", "exist_multiple_lang_tips",
                          99);
        return false;
    }
    s.language = language;
    s.language_ready = true;
    return true;
}

std::string tools_fetch_language_text(int id, size_t min_length) {
    const LanguageInterface* language = nullptr;
    {
        LibraryState& s = library_state();
        std::lock_guard<std::mutex> guard(s.lock);
        language = s.language_ready ? s.language : nullptr;
    }
    const char* text = language ? language->GetLanguageString(id, 1) : nullptr;
    if (!text || strlen(text) < min_length) {
        tools_debug_print("Fail to fetch Info%d from lang.ini or length <%d, please config it.\n", id,
                          static_cast<int>(min_length));
        return std::string();
    }
    return text;
}

bool format_has_int_conversions(const std::string& format, int count) {
    int found = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        ++i;
        if (i < format.size() && format[i] == '%') continue;
        while (i < format.size() && strchr("-+ 0#", format[i])) ++i;
        while (i < format.size() && isdigit(static_cast<unsigned char>(format[i]))) ++i;
        if (i >= format.size() || (format[i] != 'd' && format[i] != 'i')) return false;
        ++found;
    }
    return found == count;
}

}  // namespace vd::tools
