#pragma once
// The library-wide state of the device command library: one copy per process, set by Init and by the
// image operations. The log table variable and the tables are what the interface tables demand; the
// image path is kept behind accessors so that a copy is always whole.
#include <stddef.h>
#include <string.h>

#include <string>

#include <vd/image.h>
#include <vd/log.h>
#include <vd/transport.h>

namespace vd::command {

// Width of the library image path field, terminator included.
constexpr size_t kImagePathCapacity = 260;

// The log table variable: NULL until Init found the log module; every log line of the library passes
// its address first and is skipped while it is NULL.
extern const LogInterface* g_log;

const FexTransportInterface* transportTable();
const ImageInterface* imageTable();
void setTables(const FexTransportInterface* transport, const ImageInterface* image);
void setImageTable(const ImageInterface* image);

// Stores `path` as the library image path. A path that does not fit the field (or NULL) is refused
// and leaves the stored path as it was: answers false.
bool setImagePath(const char* path);
std::string imagePath();

// Fits `text` (with its terminator) into a field of `capacity` bytes?
inline bool fitsField(const char* text, size_t capacity) {
    return text != nullptr && ::strnlen(text, capacity) < capacity;
}

}  // namespace vd::command
