#include "image_access.h"

#include "debug_print.h"
#include "vd/tool_library.h"

namespace vd::tools {
namespace {

// 0 for file mode; else the mode's refusal line and -1. `call` names the wrapper, `memory_line`
// is the wrapper's own wording for a memory image.
int check_mode(uint32_t mode, const char* call, const char* memory_line) {
    if (mode == VD_TOOL_IMAGE_OPEN_FILE) return 0;
    if (mode == VD_TOOL_IMAGE_OPEN_MEMORY)
        tools_debug_print("PANIC  : %s() : %s\n", call, memory_line);
    else
        tools_debug_print("PANIC : %s() : error ImageOpenMode = %x\n", call, mode);
    return -1;
}

}  // namespace

int image_manager_open_img(const ImageInterface* img, const char* path, uint32_t mode, uint8_t* opened,
                           void** handle) {
    if (!img || !path || !opened || !handle) {
        tools_debug_print("PANIC : image_manager_open_img() : input err\n");
        return -1;
    }
    *opened = 0;
    if (check_mode(mode, "image_manager_open_img", "not support now")) return -1;
    *handle = img->OpenImage(path);
    if (!*handle) {
        tools_debug_print("PANIC : image_manager_open_img() : open image = %s ,fail\n", path);
        return -1;
    }
    *opened = 1;
    return 0;
}

int image_manager_close_img(const ImageInterface* img, uint32_t mode, uint8_t* opened, void* handle) {
    if (!img || !opened || !handle) {
        tools_debug_print("PANIC : image_manager_close_img() : input err\n");
        return -1;
    }
    if (check_mode(mode, "image_manager_close_img", "not support now")) return -1;
    img->CloseImage(handle);
    *opened = 0;
    return 0;
}

int image_manager_open_item(const ImageInterface* img, void* handle, void** item, uint32_t mode,
                            const char* main_type, const char* sub_type) {
    if (!img || !handle || !item || !main_type || !sub_type) {
        tools_debug_print("PANIC : image_manager_open_item() : input == NULL\n");
        return -1;
    }
    if (check_mode(mode, "image_manager_open_item", "MEM mode OpenItem not support now")) return -1;
    *item = img->OpenItem(handle, main_type, sub_type);
    return 0;
}

int image_manager_close_item(const ImageInterface* img, void* handle, uint8_t opened, uint32_t mode,
                             void* item) {
    if (!img || !handle || !item) {
        tools_debug_print("PANIC : image_manager_close_item() : input == NULL\n");
        return -1;
    }
    if (!opened) {
        tools_debug_print("PANIC : image_manager_close_item() : image not opened first,so fail\n");
        return -1;
    }
    if (check_mode(mode, "image_manager_close_item", "MEM mode CloseItem not support now")) return -1;
    if (img->CloseItem(handle, item) != 0) {
        tools_debug_print("PANIC  : image_manager_close_item() : close item fail\n");
        return -1;
    }
    return 0;
}

int64_t image_manager_enquire_item_len(const ImageInterface* img, void* handle, uint8_t opened, uint32_t mode,
                                       void* item) {
    if (!img || !handle || !item) {
        tools_debug_print("PANIC : image_manager_enquire_item_len() : input == NULL\n");
        return -1;
    }
    if (!opened) {
        tools_debug_print("PANIC : image_manager_enquire_item_len() : image not opened first,so fail\n");
        return -1;
    }
    if (check_mode(mode, "image_manager_enquire_item_len", "MEM mode CloseItem not support now")) return -1;
    const uint64_t length = img->GetItemLength(handle, item);
    return length > static_cast<uint64_t>(INT64_MAX) ? -1 : static_cast<int64_t>(length);
}

int64_t image_manager_read_item(const ImageInterface* img, void* handle, uint8_t opened, uint32_t mode,
                                void* item, void* buffer, uint64_t length) {
    if (!img || !handle || !item || !buffer || length == 0) {
        tools_debug_print("PANIC : image_manager_read_item() : input == NULL,wantLen=%d\n",
                          static_cast<int>(length));
        return -1;
    }
    if (!opened) {
        tools_debug_print("PANIC : image_manager_read_item() : image not opened first,so fail\n");
        return -1;
    }
    if (check_mode(mode, "image_manager_read_item", "MEM mode CloseItem not support now")) return -1;
    const uint64_t count = img->ReadItem(handle, item, buffer, length);
    return count > length ? -1 : static_cast<int64_t>(count);
}

bool image_read_exact(const ImageInterface* img, void* handle, void* item, void* buffer, uint64_t length) {
    auto* out = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < length) {
        const int64_t got =
            image_manager_read_item(img, handle, 1, VD_TOOL_IMAGE_OPEN_FILE, item, out + done, length - done);
        if (got <= 0) return false;
        done += static_cast<uint64_t>(got);
    }
    return true;
}

}  // namespace vd::tools
