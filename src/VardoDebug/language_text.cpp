/*
 * Looks up interface texts, giving "" for a missing module, function or text, so callers never get
 * null.
 */
#include "language_text.h"

#include "module_table.h"

namespace vardodebug {

const char* LanguageString(int id) {
    const LanguageInterface* language = Modules().language;
    const char* text = language && language->GetLanguageString ? language->GetLanguageString(id, 1) : nullptr;
    return text ? text : "";
}

}  // namespace vardodebug
