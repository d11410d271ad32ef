#include "runner_texts.h"

#include "platform/module.h"
#include "store_paths.h"

namespace runner {

void RunnerTexts::Load(const std::string& folder) {
    void* module = vd_module_load(JoinPath(folder, "Quoin.dll").c_str());
    if (!module) return;  // stays loaded for the life of the process when found
    auto get = reinterpret_cast<LanguageGetInterfaceFn>(vd_module_symbol(module, "GetInterface"));
    const LanguageInterface* table = get ? get(VD_LANGUAGE_GUID) : nullptr;
    if (!table || !table->LoadLanguageFile || !table->GetLanguageString) return;
    table->LoadLanguageFile(JoinPath(folder, "lang.ini").c_str());
    table_ = table;
}

std::string RunnerTexts::Text(int id) const {
    if (!table_) return "";
    const char* text = table_->GetLanguageString(id, 1);
    return text ? text : "";
}

bool HoldsOnlyTextConversions(const std::string& format, int count) {
    int found = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        if (i + 1 >= format.size() || format[i + 1] != 's') return false;
        ++found;
        ++i;
    }
    return found == count;
}

std::string FillOneText(const std::string& format, const std::string& argument) {
    if (!HoldsOnlyTextConversions(format, 1)) return format + " " + argument;
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            out += format[i + 1] == 's' ? argument : std::string("%");
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

}  // namespace runner
