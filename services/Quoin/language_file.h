#pragma once
// Reading a language file: the section for the user's language and its numbered texts.
#include <map>
#include <string>
#include <vector>

namespace quoin {

// The section names to try, best first, for a locale text such as "zh_CN.UTF-8" ("zh_CN", "zh"),
// always ending with "default".
std::vector<std::string> candidate_sections(const char* locale);

// The user's locale text: the first of LANGUAGE (its first entry), LC_ALL, LC_MESSAGES, LANG that is
// set, "" when none is.
std::string user_locale();

// Reads the texts of the first candidate section that holds any, converted from UTF-8 to the
// process code page. Returns false when the file has no such section.
bool read_language_file(const char* path, const std::vector<std::string>& sections,
                        std::map<int, std::string>& texts);

}  // namespace quoin
