#pragma once
// The program directory path.
#include <stddef.h>

// Writes the program directory, '/' and `sub_path` (NULL counts as "") into `dest` (room for
// `dest_size` bytes) and returns the text's length. When the path does not fit (or the directory is
// unknown) returns -1 and leaves an empty text (when dest_size > 0).
int GetModuleDir(const char* sub_path, char* dest, size_t dest_size);
