/*
 * Builds a path below the program directory, emptying the destination first so that later failures
 * leave an empty text, never a cut path.
 */
#include "common/module_dir.h"

#include <string.h>

#include <string>

#include "platform/module.h"

int GetModuleDir(const char* sub_path, char* dest, size_t dest_size) {
    if (!dest || dest_size == 0) return -1;
    dest[0] = 0;
    std::string dir = vd_program_dir();
    if (dir.empty()) return -1;
    if (dir != "/") dir += '/';
    dir += sub_path ? sub_path : "";
    if (dir.size() + 1 > dest_size) return -1;
    memcpy(dest, dir.c_str(), dir.size() + 1);
    return int(dir.size());
}
