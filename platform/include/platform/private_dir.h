#pragma once
// The per-user private working folder and safe file creation.
//
// The folder is $XDG_RUNTIME_DIR/vardo when XDG_RUNTIME_DIR is set, else $XDG_CACHE_HOME/vardo/run (or
// ~/.cache/vardo/run). It is created with mode 0700 and, on every call, checked to be a real folder
// (not a link) owned by us with no group or other access; a folder that fails the check is refused.
#include <stddef.h>

#include <string>

// The private folder (no trailing '/'), or "" with errno set when it cannot be made or is unsafe.
std::string vd_private_dir();

// Creates a new file: O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC. Returns the fd or -1.
int vd_create_new_file(const char* path, int mode);

// Creates a new uniquely named file "<prefix>XXXXXX" in `dir` (mode 0600, O_CLOEXEC); stores its path
// in `path_out`. Returns the fd or -1.
int vd_create_temp_file(const char* dir, const char* prefix, std::string* path_out);

// Replaces `path` with `size` bytes of `data` atomically: a temporary file beside it is written,
// flushed and renamed over it. An existing file keeps its permission bits (a new one gets `mode`);
// a link at `path` is replaced by the file, never followed. Returns false with errno set on failure
// (the old file is then unchanged).
bool vd_replace_file(const char* path, const void* data, size_t size, int mode = 0644);
