#pragma once
// The library reaches the firmware image only through these wrappers around ImageInterface: they
// check their arguments and the open mode (4 = file; 8 = memory image, refused) and never call the
// decoder with a refused argument. Every refusal is -1 with its debug line.
#include <stdint.h>

#include "vd/image.h"

namespace vd::tools {

// 0 and *opened = 1 when the decoder hands back a handle; else *opened = 0 and -1.
int image_manager_open_img(const ImageInterface* img, const char* path, uint32_t mode, uint8_t* opened,
                           void** handle);
// Closes the image: 0 and *opened = 0.
int image_manager_close_img(const ImageInterface* img, uint32_t mode, uint8_t* opened, void* handle);
// 0 with *item set, which may be NULL (callers test it).
int image_manager_open_item(const ImageInterface* img, void* handle, void** item, uint32_t mode,
                            const char* main_type, const char* sub_type);
int image_manager_close_item(const ImageInterface* img, void* handle, uint8_t opened, uint32_t mode,
                             void* item);
// The 64-bit item length, or -1 for a refused call.
int64_t image_manager_enquire_item_len(const ImageInterface* img, void* handle, uint8_t opened, uint32_t mode,
                                       void* item);
// The 64-bit count read, or -1 for a refused call (also a NULL buffer or length 0).
int64_t image_manager_read_item(const ImageInterface* img, void* handle, uint8_t opened, uint32_t mode,
                                void* item, void* buffer, uint64_t length);

// Reads exactly `length` bytes of an open item in as many decoder calls as it takes; true when
// every byte arrived.
bool image_read_exact(const ImageInterface* img, void* handle, void* item, void* buffer, uint64_t length);

}  // namespace vd::tools
