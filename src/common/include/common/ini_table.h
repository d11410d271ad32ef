#pragma once
// Table-driven INI reading and writing, and the section names of an INI file.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

enum IniValueType : int32_t {
    kIniInt = 0,        // value points to an int
    kIniCharArray = 1,  // value points to a char array of `capacity` bytes
    kIniString = 3,     // value points to a std::string
};

// One row of a settings table.
struct IniTableRow {
    const char* key;  // key name
    int32_t type;     // an IniValueType; other codes are skipped
    void* value;      // the variable holding the value
    const char* def;  // text used when the key is missing (NULL counts as "")
    size_t capacity;  // kIniCharArray: bytes of the array, terminator included
};

// Appends the file's section names to `list`; returns the list's size after the call.
int GetIniSectionNames(std::vector<std::string>& list, const char* file);

// Reads each row's key from `section` (or its default) into its variable. Returns 0, or -1 when a
// row could not be stored (unknown type, text too long for its array); the other rows are read.
int ReadIniTable(const IniTableRow* rows, int count, const char* section, const char* file);

// Writes each row's value under its key in `section`. Returns 0, or -1 when a row could not be
// formatted or written; the other rows are written.
int WriteIniTable(const IniTableRow* rows, int count, const char* section, const char* file);

// Stores `text` into the variable by type: kIniInt by strtol with base 0 (0x hexadecimal, leading 0
// octal; no digits give 0), saturated to the int range; kIniCharArray when it fits `capacity`;
// kIniString always. Returns false (variable untouched) for another type or a text that does not fit.
bool ParseValue(void* value, int type, const char* text, size_t capacity = 0);

// Writes the variable's text into `text` (room for `text_size` bytes): kIniInt with "%d",
// kIniCharArray up to its terminator (within `capacity`), kIniString its text. Returns false (text
// untouched) for another type or a value that does not fit.
bool FormatValue(const void* value, int type, char* text, size_t text_size, size_t capacity = 0);
