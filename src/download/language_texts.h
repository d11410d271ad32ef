#pragma once
// User-visible texts from the outside language module (reached through the plug-in centre), with
// built-in fallbacks. A missing module or text never fails anything.
#include <string>

namespace vd::tools {

// The ready check: once the module is ready it stays ready for the life of the library;
// otherwise each check tries to load it again.
bool exist_multiple_lang_tips();

// Text `id` when the module is ready and the text has at least `min_length` characters, else "".
std::string tools_fetch_language_text(int id, size_t min_length);

// 1 when `format` holds exactly `count` integer conversions (%d or %i, with flags and width) and
// otherwise only literal text and "%%": the only form used as a format.
bool format_has_int_conversions(const std::string& format, int count);

}  // namespace vd::tools
