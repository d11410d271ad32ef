// The language module: numbered texts from a language file, for the user's language.
#include "vd/language.h"

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "language_file.h"
#include "vd/export.h"

namespace {

struct Texts {
    std::mutex lock;  // protects pool and by_id
    // Every text ever loaded; a handed-out pointer stays valid while the module is loaded. Equal texts
    // share one entry, so loading the same file again adds nothing.
    std::set<std::string> pool;
    std::map<int, const char*> by_id;
};

Texts& texts() {
    static Texts t;
    return t;
}

int load_language_file(const char* path) {
    if (!path || !*path) return 0;
    std::map<int, std::string> loaded;
    std::string locale = quoin::user_locale();
    if (!quoin::read_language_file(path, quoin::candidate_sections(locale.c_str()), loaded)) return 0;
    Texts& t = texts();
    std::lock_guard<std::mutex> guard(t.lock);
    t.by_id.clear();
    for (auto& [id, text] : loaded) t.by_id[id] = t.pool.insert(std::move(text)).first->c_str();
    return 1;
}

const char* get_language_string(int id, int) {
    Texts& t = texts();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.by_id.find(id);
    return it == t.by_id.end() ? "" : it->second;
}

const LanguageInterface kLanguageInterface = {load_language_file, get_language_string};

}  // namespace

VD_EXPORT const LanguageInterface* GetInterface(const char*) {
    return &kLanguageInterface;
}
