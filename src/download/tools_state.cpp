#include "tools_state.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "debug_print.h"

namespace vd::tools {

LibraryState& library_state() {
    // The one mutable value the library must keep between calls; it dies with the library.
    static LibraryState state;
    return state;
}

void library_state_reset() {
    LibraryState& s = library_state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.image_size_measured = false;
    s.image_size = 0;
    s.time_base_taken = false;
    s.time_base = 0;
    s.language_ready = false;
    s.language = nullptr;
    s.text45_fetched = false;
    s.text45.clear();
}

namespace {

uint64_t measure_file_size(const char* path) {
    tools_debug_print("Tools get size of image %s\n", path);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        tools_debug_print("Fail to open file %s.\n", path);
        return 0;
    }
    struct stat info;
    const bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
    close(fd);
    if (!ok) {
        tools_debug_print("Panic: fail to seek to end of file(%s).\n", path);
        return 0;
    }
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    tools_debug_print("File Size High is 0X%XBytes, Low is 0X%XBytes.\n", static_cast<unsigned>(size >> 32),
                      static_cast<unsigned>(size));
    return size;
}

}  // namespace

uint64_t tools_get_image_size(const char* path) {
    LibraryState& s = library_state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.image_size_measured) {
        s.image_size = path ? measure_file_size(path) : 0;
        s.image_size_measured = true;
    }
    return s.image_size;
}

}  // namespace vd::tools
