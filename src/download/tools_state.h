#pragma once
// The values the library keeps from its load to its unload (one operation): the measured image
// size, the remaining-time base, the language module and text 45. Each load starts them empty.
#include <stdint.h>

#include <mutex>
#include <string>

#include "vd/language.h"

namespace vd::tools {

struct LibraryState {
    std::mutex lock;  // guards every field below
    bool image_size_measured = false;
    uint64_t image_size = 0;
    bool time_base_taken = false;
    uint64_t time_base = 0;  // T: estimated seconds of a whole burn
    bool language_ready = false;
    const LanguageInterface* language = nullptr;
    bool text45_fetched = false;
    std::string text45;  // empty when missing or unusable
};

LibraryState& library_state();
// Forgets every value (a fresh load; also used by tests).
void library_state_reset();

// Size of the image file at `path`, measured once per load and kept; 0 when unknown.
uint64_t tools_get_image_size(const char* path);

}  // namespace vd::tools
