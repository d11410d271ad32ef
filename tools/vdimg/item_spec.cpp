#include "item_spec.h"

#include <fstream>

namespace vdimg {

bool ParseTypes(std::string_view text, std::string* main_type, std::string* sub_type) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) return false;
    *main_type = std::string(text.substr(0, colon));
    *sub_type = std::string(text.substr(colon + 1));
    return true;
}

bool ParseItemSpec(std::string_view text, ItemSpec* spec, std::string* error) {
    const size_t colon = text.find(':');
    const size_t equals = colon == std::string_view::npos ? colon : text.find('=', colon + 1);
    if (equals == std::string_view::npos || equals + 1 == text.size() ||
        !ParseTypes(text.substr(0, equals), &spec->main_type, &spec->sub_type)) {
        *error = "item \"" + std::string(text) + "\" is not MAIN:SUB=FILE";
        return false;
    }
    spec->file = std::string(text.substr(equals + 1));
    return true;
}

bool ReadManifest(const std::string& path, std::vector<ItemSpec>* specs, std::string* error) {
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
        ItemSpec spec;
        if (!ParseItemSpec(line, &spec, error)) {
            *error = path + ":" + std::to_string(number) + ": " + *error;
            return false;
        }
        if (spec.file[0] != '/') spec.file = folder + spec.file;
        specs->push_back(std::move(spec));
    }
    return true;
}

}  // namespace vdimg
