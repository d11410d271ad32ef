#pragma once
// The item texts of `vdimg pack`: "MAIN:SUB=FILE" on the command line or one per manifest line.
#include <string>
#include <string_view>
#include <vector>

namespace vdimg {

struct ItemEntry {
    std::string main_type;
    std::string sub_type;
    std::string file;
};

// Splits "MAIN:SUB" (MAIN up to the first ':'); false when either part is missing.
bool ParseTypes(std::string_view text, std::string* main_type, std::string* sub_type);
// Splits "MAIN:SUB=FILE" (SUB up to the first '=' after the ':'); false with a reason.
bool ParseItemEntry(std::string_view text, ItemEntry* entry, std::string* error);
// Reads a manifest: one item per line; empty lines and lines starting with '#' are skipped; a
// relative FILE is taken from the manifest's folder. Lines are not trimmed (main types may end
// in blanks), only a trailing CR is dropped.
bool ReadManifest(const std::string& path, std::vector<ItemEntry>* entries, std::string* error);

}  // namespace vdimg
