#include "item_entry.h"

#include <fstream>

namespace vdimg {

bool ParseTypes(std::string_view text, std::string* main_type, std::string* sub_type) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) return false;
    *main_type = std::string(text.substr(0, colon));
    *sub_type = std::string(text.substr(colon + 1));
    return true;
}

bool ParseItemEntry(std::string_view text, ItemEntry* entry, std::string* error) {
    const size_t colon = text.find(':');
    const size_t equals = colon == std::string_view::npos ? colon : text.find('=', colon + 1);
    if (equals == std::string_view::npos || equals + 1 == text.size() ||
        !ParseTypes(text.substr(0, equals), &entry->main_type, &entry->sub_type)) {
        *error = "item \"" + std::string(text) + "\" is not MAIN:SUB=FILE";
        return false;
    }
    entry->file = std::string(text.substr(equals + 1));
    return true;
}

bool ReadManifest(const std::string& path, std::vector<ItemEntry>* entries, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read manifest " + path;
        return false;
    }
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        ItemEntry entry;
        if (!ParseItemEntry(line, &entry, error)) {
            *error = path + ":" + std::to_string(number) + ": " + *error;
            return false;
        }
        if (entry.file[0] != '/') entry.file = folder + entry.file;
        entries->push_back(std::move(entry));
    }
    return true;
}

}  // namespace vdimg
