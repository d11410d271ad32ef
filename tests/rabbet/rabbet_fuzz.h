#pragma once
#include <cstddef>
#include <cstdint>

// Opens `data` as a FAT volume and, when it is accepted, plans the extraction of its root and
// reads every file it would write. Never fails: faults show as crashes or sanitizer reports.
void FuzzFatReader(const uint8_t* data, size_t size);
