#pragma once
// The firmware download library "tools": its exports, its five-slot ToolLibraryInterface and the
// parameter blocks its callers fill. The library travels inside the firmware image (item
// "KJTOOLSB" / "xxxxxxxxxxxxxxxx"); the device command library writes it to a file, loads it for one
// operation and unloads it again.
//
// The blocks hold pointers, so on 64 bits they keep the historical fields in their historical order
// with natural alignment; their sizes and offsets are asserted at the end of this header. A block
// that carries its own length (TOOL_THREAD_PARA_t.Length) carries sizeof the block, and the library
// checks it.
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct FexTransportInterface;  // include/vd/transport.h
struct ImageInterface;         // include/vd/image.h

// Type GUID text of the library: GetInterface and QueryInterface answer only for exactly this text.
#define VD_TOOL_LIBRARY_GUID "73412bc5-1cea-4116-857e-d6c545a8d5ec"
#define VD_TOOL_LIBRARY_NAME "tools"
#define VD_TOOL_LIBRARY_VERSION 256
// Image item that holds the library.
#define VD_TOOL_ITEM_MAIN "KJTOOLSB"
#define VD_TOOL_ITEM_SUB "xxxxxxxxxxxxxxxx"
// GUID texts under which the caller hands over its interfaces in PluginEntry rows.
#define VD_TOOL_TRANSPORT_GUID "f3e88841-bb99-42a0-aff4-385e1f5c8f3a"
#define VD_TOOL_IMAGE_GUID "571a0639-251e-445f-8a71-05b7ee2758c5"

enum {
    VD_TOOL_PARA_VERSION = 0x0100,     // TOOL_THREAD_PARA_t.Version
    VD_TOOL_IMAGE_OPEN_FILE = 4,       // ImageOpenMode: image opened from a file
    VD_TOOL_IMAGE_OPEN_MEMORY = 8,     // refused by the library
    VD_TOOL_DEVICE_OPEN_MODE = 0x40,   // DeviceOpenMode: the only value that opens a device
    VD_TOOL_PLUGIN_GUID_COMPARED = 36  // bytes of PluginEntry.Guid compared with the wanted GUID
};

// Work modes (TOOL_THREAD_PARA_t.WorkMode).
enum {
    VD_WORK_MODE_BY_MAP = 8,         // burn by the download map, erase flag and dlbitmap
    VD_WORK_MODE_SHIP_PRODUCT = 10,  // private-data check on the device, then the plain burn
    VD_WORK_MODE_PRIVATE_DATA = 16,  // plain burn plus the caller's private data
    VD_WORK_MODE_ERASE_KEY = 32      // erase the device keys only
};

// Kinds of host notice: wParam of message VD_UM_TOOL_NOTICE, whose lParam is the block.
enum {
    VD_UM_TOOL_NOTICE = 0x478,
    VD_NOTICE_PROGRESS = 16,  // Percent, Text = remaining-time text
    VD_NOTICE_ERROR = 32,     // Code = error number, Text = its text
    VD_NOTICE_FINISH = 64,    // nothing
    VD_NOTICE_STATUS = 80     // Code = status index, Text = status text
};

// One interface handed to the library: GUID text (NUL-padded) and the table.
typedef struct PluginEntry {
    char Guid[40];
    const void* Interface;
    uint32_t reserved;  // not read
} PluginEntry;

// Host check of the private data in work mode 10: 0 means the data passes.
struct TOOL_THREAD_PARA_t;
typedef int (*ToolPrivateCheckFn)(const void* data, uint32_t length, struct TOOL_THREAD_PARA_t* block);

// The burn block, passed to slot 0. The caller zeroes it and writes the inputs; the library writes
// the notice fields (Percent, Code, Text) and priv_info.
typedef struct TOOL_THREAD_PARA_t {
    uint16_t Version;         // must be VD_TOOL_PARA_VERSION
    uint16_t Length;          // must be sizeof(TOOL_THREAD_PARA_t)
    uint32_t WorkMode;        // VD_WORK_MODE_*; any other value runs the plain burn
    uintptr_t Hwnd;           // window that receives the notices; 0 = none delivered
    char reserved1[128];      // zero, not read
    char reserved2[260];      // zero, not read
    uint32_t reserved3;       // zero, not read
    uint32_t ImageOpenMode;   // the caller writes VD_TOOL_IMAGE_OPEN_FILE; not read
    char ImagePath[264];      // firmware image file, NUL-terminated
    uint32_t reserved4[4];    // zero, not read
    uint32_t ID;              // run identifier, only printed
    uint32_t DeviceOpenMode;  // must be VD_TOOL_DEVICE_OPEN_MODE
    char DevicePath[552];     // device path for the transport's open, NUL-terminated
    int32_t reserved5;        // the caller writes -1; not read
    uint32_t PluginCount;     // rows at PluginTable
    const PluginEntry* PluginTable;
    void* DlMapBuffer;   // caller's work buffer of at least 32 KiB; mode 8: first u32 = erase flag
    uint32_t Percent;    // out: percent of the last progress notice
    uint32_t Code;       // out: error number or status index of the last notice
    char Text[512];      // out: text of the last notice
    uint32_t reserved6;  // zero
    void* priv_info;     // must be NULL on entry; the library's per-run record
    // By work mode: 8, partition selection word (low 32 bits); 10, a ToolPrivateCheckFn;
    // 16, pointer to the caller's user_data_head.
    uintptr_t dlbitmap;
    uint32_t NextWorkCode;  // b word of the final next-work command
} TOOL_THREAD_PARA_t;

// Asked when the force-format question is enabled: both integers 0, non-zero result = yes.
typedef int (*ToolQuestionFn)(int, int, const char* text);

// The FEL-phase block, passed to slot 3.
typedef struct TOOL_FEL_PARA_t {
    uint32_t* EraseAnswer;  // receives the force-format answer (1 erase first, 0 no); must be non-NULL
    void* fes;              // must be non-NULL; not otherwise used
    void* reserved;         // the caller's 260-byte zeroed area; not read
    char DevicePath[512];   // device in FEL, NUL-terminated
    const struct FexTransportInterface* efex_if;  // must be non-NULL
    const struct ImageInterface* img_if;          // must be non-NULL
    char ImagePath[260];                          // firmware image, NUL-terminated
    uint32_t ChooseModeEnable;  // VD_TOOL_CHOOSE_MODE_ENABLE asks the question (with a callback)
} TOOL_FEL_PARA_t;

// The value of ChooseModeEnable that enables the force-format question.
#define VD_TOOL_CHOOSE_MODE_ENABLE 0x43484F53u

// Block of slots 2 and 4.
typedef struct ParserBlock {
    uint32_t state;
    void* buffer;  // 1024 bytes allocated by slot 2, freed by slot 4
} ParserBlock;

typedef struct ToolLibraryInterface {
    // Slot 0: a whole burn on the caller's thread; 0 success, else an error value.
    int (*fes_thread)(TOOL_THREAD_PARA_t* block);
    // Slot 1: writes a banner to the debug output; 0.
    int (*global_info_entry)(void);
    // Slot 2: allocates the 1024-byte buffer of the block; 0, -1 when it cannot.
    int (*fes_parser_entry)(void*, void*, void*, void*, void*, ParserBlock* block);
    // Slot 3: the FEL phase (fes1, DRAM initialisation, u-boot); 0, 255 bad input, -1 failure.
    int (*ToolEntry_fel)(TOOL_FEL_PARA_t* block, ToolQuestionFn question);
    // Slot 4: frees the buffer of the block; 0.
    int (*fes_parser_exit)(ParserBlock* block);
} ToolLibraryInterface;

// Exports of the library, for callers that bind them with dlsym.
typedef const ToolLibraryInterface* (*ToolGetInterfaceFn)(const char* guid);
typedef int (*ToolQueryInterfaceFn)(const char* guid);
typedef const char* (*ToolTextFn)(void);
typedef int (*ToolVersionFn)(void);

#ifdef __cplusplus
}  // extern "C"

// 64-bit layouts, asserted in this one place.
static_assert(sizeof(void*) == 8, "the blocks are laid out for 64-bit builds");
static_assert(sizeof(PluginEntry) == 56 && offsetof(PluginEntry, Interface) == 40 &&
              offsetof(PluginEntry, reserved) == 48);
static_assert(
    offsetof(TOOL_THREAD_PARA_t, Version) == 0 && offsetof(TOOL_THREAD_PARA_t, Length) == 2 &&
    offsetof(TOOL_THREAD_PARA_t, WorkMode) == 4 && offsetof(TOOL_THREAD_PARA_t, Hwnd) == 8 &&
    offsetof(TOOL_THREAD_PARA_t, reserved1) == 16 && offsetof(TOOL_THREAD_PARA_t, reserved2) == 144 &&
    offsetof(TOOL_THREAD_PARA_t, reserved3) == 404 && offsetof(TOOL_THREAD_PARA_t, ImageOpenMode) == 408 &&
    offsetof(TOOL_THREAD_PARA_t, ImagePath) == 412 && offsetof(TOOL_THREAD_PARA_t, reserved4) == 676 &&
    offsetof(TOOL_THREAD_PARA_t, ID) == 692 && offsetof(TOOL_THREAD_PARA_t, DeviceOpenMode) == 696 &&
    offsetof(TOOL_THREAD_PARA_t, DevicePath) == 700 && offsetof(TOOL_THREAD_PARA_t, reserved5) == 1252 &&
    offsetof(TOOL_THREAD_PARA_t, PluginCount) == 1256 && offsetof(TOOL_THREAD_PARA_t, PluginTable) == 1264 &&
    offsetof(TOOL_THREAD_PARA_t, DlMapBuffer) == 1272 && offsetof(TOOL_THREAD_PARA_t, Percent) == 1280 &&
    offsetof(TOOL_THREAD_PARA_t, Code) == 1284 && offsetof(TOOL_THREAD_PARA_t, Text) == 1288 &&
    offsetof(TOOL_THREAD_PARA_t, reserved6) == 1800 && offsetof(TOOL_THREAD_PARA_t, priv_info) == 1808 &&
    offsetof(TOOL_THREAD_PARA_t, dlbitmap) == 1816 && offsetof(TOOL_THREAD_PARA_t, NextWorkCode) == 1824 &&
    sizeof(TOOL_THREAD_PARA_t) == 1832);
static_assert(sizeof(TOOL_THREAD_PARA_t) <= UINT16_MAX, "Length is a u16");
static_assert(offsetof(TOOL_FEL_PARA_t, EraseAnswer) == 0 && offsetof(TOOL_FEL_PARA_t, fes) == 8 &&
              offsetof(TOOL_FEL_PARA_t, reserved) == 16 && offsetof(TOOL_FEL_PARA_t, DevicePath) == 24 &&
              offsetof(TOOL_FEL_PARA_t, efex_if) == 536 && offsetof(TOOL_FEL_PARA_t, img_if) == 544 &&
              offsetof(TOOL_FEL_PARA_t, ImagePath) == 552 &&
              offsetof(TOOL_FEL_PARA_t, ChooseModeEnable) == 812 && sizeof(TOOL_FEL_PARA_t) == 816);
static_assert(offsetof(ParserBlock, buffer) == 8 && sizeof(ParserBlock) == 16);
#endif
