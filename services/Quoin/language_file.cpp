#include "language_file.h"

#include <errno.h>
#include <stdlib.h>

#include "platform/codepage.h"
#include "platform/ini.h"

namespace quoin {

namespace {
// A value of vd_ini_get_string, the buffer grown until nothing is cut.
std::string read_string(const char* section, const char* key, const char* path) {
    std::string buffer(4096, '\0');
    for (;;) {
        uint32_t n = vd_ini_get_string(section, key, "", buffer.data(), uint32_t(buffer.size()), path);
        bool list = !key;
        if (n < buffer.size() - (list ? 2 : 1) || buffer.size() >= (1u << 24)) {
            buffer.resize(n);
            return buffer;
        }
        buffer.assign(buffer.size() * 2, '\0');
    }
}

// A key that is a whole decimal number in int range.
bool text_id(const std::string& key, int& id) {
    if (key.empty() || key.size() > 9) return false;
    for (char c : key)
        if (c < '0' || c > '9') return false;
    id = atoi(key.c_str());
    return true;
}
}  // namespace

std::vector<std::string> candidate_sections(const char* locale) {
    std::vector<std::string> out;
    std::string tag = locale ? locale : "";
    tag = tag.substr(0, tag.find_first_of(".@:"));
    if (!tag.empty() && tag != "C" && tag != "POSIX") {
        out.push_back(tag);
        size_t underscore = tag.find('_');
        if (underscore != std::string::npos && underscore > 0) out.push_back(tag.substr(0, underscore));
    }
    out.push_back("default");
    return out;
}

std::string user_locale() {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = getenv(name); value && *value) return value;
    return {};
}

bool read_language_file(const char* path, const std::vector<std::string>& sections,
                        std::map<int, std::string>& texts) {
    for (const std::string& section : sections) {
        std::string keys = read_string(section.c_str(), nullptr, path);
        std::map<int, std::string> found;
        for (size_t pos = 0; pos < keys.size();) {
            // A list cut at the reader's limit may end without the NUL of its last name.
            size_t end = keys.find('\0', pos);
            if (end == std::string::npos) end = keys.size();
            std::string key = keys.substr(pos, end - pos);
            pos = end + 1;
            int id = 0;
            if (!text_id(key, id)) continue;
            std::string utf8 = read_string(section.c_str(), key.c_str(), path);
            found[id] = vd_codepage_get() == VD_CP_UTF8 ? utf8 : vd_recode(VD_CP_UTF8, VD_CP_ACP, utf8);
        }
        if (!found.empty()) {
            texts = std::move(found);
            return true;
        }
    }
    return false;
}

}  // namespace quoin
