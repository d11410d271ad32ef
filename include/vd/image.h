#pragma once
// ImageInterface: the table of the firmware image decoder "Mortise64". A firmware image holds
// items addressed by an 8-byte main type and a 16-byte sub type.
//
// Matching: the main type matches exactly over 8 bytes ("FES" does not find "FES     "); the sub
// type matches without regard to ASCII case over at most 16 bytes ("1234567890___mbr" finds
// "1234567890___MBR"). Both texts are read up to their NUL or their width, whichever comes first.
//
// Handles: an image handle lives from OpenImage to CloseImage; an item lives from OpenItem to
// CloseItem (or CloseImage, which closes its items). Each OpenItem has its own read position.
// Item handles are checked (a closed one, or one of another image, is refused); an image handle
// is a plain pointer and must not be used after CloseImage.
// Separate image handles may be used from separate threads at once; one handle may be shared by
// threads as well (its calls are serialised where they touch shared state).
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// GUID text of the image interface (the text GetInterface is asked with; its argument is ignored).
#define VD_IMAGE_INTERFACE_GUID "571a0639-251e-445f-8a71-05b7ee2758c5"

typedef struct ImageInterface ImageInterface;
struct ImageInterface {
    // Slot 0: opens the image file at `path` (UTF-8). NULL when the file cannot be read or is not
    // a valid image (bad magic, truncated, an index or item running past the end of the file);
    // the reason goes to the log.
    void* (*OpenImage)(const char* path);
    // Slot 1: opens the item with this main and sub type; its read position starts at 0. NULL
    // when the image has no such item or an argument is NULL.
    void* (*OpenItem)(void* image, const char* main_type, const char* sub_type);
    // Slot 2: the item's length in bytes; 0 for a NULL image or an item not open on it.
    uint64_t (*GetItemLength)(void* image, void* item);
    // Slot 3: reads up to `length` bytes of the item into `buffer`, starting where the previous
    // ReadItem on this item ended (the first read starts at 0). Returns the count read, less than
    // `length` only at the item's end (or when the file was cut short after it was opened); 0 at
    // the end, on a read error (the position then stays) and for a refused call.
    uint64_t (*ReadItem)(void* image, void* item, void* buffer, uint64_t length);
    // Slot 4: closes the item. 0 = closed; -1 for a NULL image or an item not open on it.
    int (*CloseItem)(void* image, void* item);
    // Slot 5: closes the image and every item still open on it. 0 = closed; -1 for NULL.
    int (*CloseImage)(void* image);
};

// The signature of the module's export `GetInterface` (found with dlsym; every module exports
// one, so it is not declared here). The argument is ignored; NULL is fine.
//   VD_EXPORT const ImageInterface* GetInterface(const void* guid_text);
typedef const ImageInterface* (*ImageGetInterfaceFn)(const void* guid_text);

#ifdef __cplusplus
}
#endif
