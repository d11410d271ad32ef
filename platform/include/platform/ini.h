#pragma once
// Private-profile INI files with the Windows semantics the modules rely on.
//
// Reading: section and key names match without regard to ASCII case, the first match wins, names and
// values are trimmed of blanks and one pair of surrounding quotes ("..." or '...') is removed from a
// value. Lines starting with ';' are comments (there are no inline comments); a line without '=' is a
// key without value. Every call reads the file afresh; a missing file reads as an empty one.
//
// Writing changes only the lines concerned: every other byte of the file, its line ends included, is
// kept. The new text goes to a temporary file beside the target that is renamed into place, under one
// process-wide lock. A missing file is created, a missing folder is not. Names or values holding CR or
// LF, section names holding '[' or ']', and key names holding '=' or starting with ';' or '[' are
// refused (errno EINVAL) and the file is left unchanged.
#include <stdint.h>

// Copies the value of `key` in `section` into `out` (room for `size` bytes), or `def` (NULL = "")
// when the key is missing. Returns the bytes copied without the terminator; a value cut to the
// buffer returns size - 1.
// With `key` NULL: the key names of the section, each NUL-terminated, then one more NUL.
// With `section` NULL: the section names of the file, as such a list.
// A list cut to the buffer ends in two NULs and returns size - 2.
uint32_t vd_ini_get_string(const char* section, const char* key, const char* def, char* out, uint32_t size,
                           const char* path);

// The value of `key` as an integer: optional blanks, optional sign, decimal digits or "0x" and
// hexadecimal digits, up to the first other character; no digits give 0. A negative value is returned
// as is; decimal values saturate to the 32-bit range, hexadecimal ones keep their 32-bit pattern.
// Returns `def` when the key is missing.
int vd_ini_get_int(const char* section, const char* key, int def, const char* path);

// The lines of `section` (comments included, blank lines left out, each trimmed), each NUL-terminated,
// then one more NUL. Returns as the list form of vd_ini_get_string.
uint32_t vd_ini_get_section(const char* section, char* out, uint32_t size, const char* path);

// The section-name list of vd_ini_get_string(NULL, ...).
uint32_t vd_ini_get_section_names(char* out, uint32_t size, const char* path);

// Sets `key` in `section` to `value`: the first matching line is replaced in place (its text up to
// the value kept), or the line is appended to the section, or the section is appended to the file.
// `value` NULL deletes every line of the key in the sections of that name, and `key` NULL deletes
// every section of that name, so that a shadowed duplicate never comes back as the value.
// Returns true on success; false with errno set on refusal or an I/O error.
bool vd_ini_write_string(const char* section, const char* key, const char* value, const char* path);

// Replaces the lines of `section` with `lines` (each NUL-terminated, the list ending with one more
// NUL, as vd_ini_get_section gives them); `lines` NULL deletes the section. Lines holding CR or LF,
// or starting with '[', are refused.
bool vd_ini_write_section(const char* section, const char* lines, const char* path);
