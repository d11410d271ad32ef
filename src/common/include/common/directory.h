#pragma once
// Directory copy, delete and listing. '/' separates paths; names that end in '/' get no second one.
#include <string>
#include <vector>

// Copies the tree below `source` into `target` (created when missing; files are overwritten).
// Directory links are never followed, and special files (FIFOs, devices, sockets) are not copied:
// both count as failures. Returns the number of files copied, or -1 when `target` lies inside (or
// is) `source`. `failures`, when given, receives the number of entries that could not be copied.
int CopyDirectory(const char* source, const char* target, int* failures = nullptr);

// Deletes the files and sub-directories below `directory` (links are deleted, never followed), and
// the directory itself when `remove_top` is non-zero. Returns the number of files deleted;
// `failures`, when given, receives the number of entries that could not be deleted.
int DeleteDirectory(const char* directory, int remove_top, int* failures = nullptr);

// Appends to `list` the names (without folder) of the entries that are not directories, matching
// the pattern "<directory><prefix>*": the text up to its last '/' names the folder, the rest is a
// name prefix matched without regard to ASCII case. `prefix` NULL counts as "". Names come in byte
// order; "." and ".." never. Returns 0.
int ListFiles(std::vector<std::string>& list, const char* directory, const char* prefix);
