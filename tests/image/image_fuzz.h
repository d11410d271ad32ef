#pragma once
#include <cstddef>
#include <cstdint>

// Opens `data` as an image file and, when it is accepted, reads every item through the reader;
// the same input is tried again with its index checksum repaired, so mutations reach the
// checks behind it. Never fails: faults show as crashes or sanitizer reports.
void FuzzImageReader(const uint8_t* data, size_t size);
