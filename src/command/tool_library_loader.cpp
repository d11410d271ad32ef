#include "tool_library_loader.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <vector>

#include <platform/module.h>
#include <platform/private_dir.h>
#include <vd/log.h>
#include <vd/tool_library.h>

#include "library_state.h"
#include "session_fex.h"

namespace vd::command {
namespace {

constexpr size_t kCopyChunk = 1u << 20;
// A tool library is a few MiB at most; anything far larger is not one.
constexpr uint64_t kToolFileLimit = 256ull << 20;

// One burn block and its rows serve the process; the lock keeps a second Fel2Fes or Burn from
// running over the first (callers are meant to serialise them already).
std::mutex g_toolMutex;          // guards g_burnBlock, g_burnRows and the tool file
TOOL_THREAD_PARA_t g_burnBlock;  // rebuilt by every burn
PluginEntry g_burnRows[3];

struct ImageItem {
    const ImageInterface* table;
    void* image = nullptr;
    void* item = nullptr;
    ~ImageItem() {
        if (item) table->CloseItem(image, item);
        if (image) table->CloseImage(image);
    }
};

// Copies the open item into `fd`; true when exactly `length` bytes were read and written.
bool copy_item(const ImageInterface* table, void* image, void* item, uint64_t length, int fd) {
    std::vector<uint8_t> buffer(kCopyChunk);
    uint64_t done = 0;
    while (done < length) {
        const uint64_t want = length - done < kCopyChunk ? length - done : kCopyChunk;
        const uint64_t got = table->ReadItem(image, item, buffer.data(), want);
        if (got != want) return false;
        for (uint64_t written = 0; written < got;) {
            const ssize_t n = write(fd, buffer.data() + written, got - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            written += static_cast<uint64_t>(n);
        }
        done += got;
    }
    return true;
}

// A loaded tool library; unloaded when it goes.
struct ToolLibrary {
    void* module = nullptr;
    const ToolLibraryInterface* table = nullptr;
    ~ToolLibrary() { vd_module_unload(module); }
};

// Steps 1 to 3 shared by the switch and the burn: write the tool file, load it, bind its table.
bool load_tool_library(ToolLibrary& library, const char* file, const char* method) {
    std::string path;
    if (LoadToolLibraryFile(&path) != 0) {
        VD_LOG(g_log, VD_LOG_ERROR, file, method, "failed to load tool library whit dest path=%s",
               kToolFileName);
        return false;
    }
    library.module = vd_module_load(path.c_str());
    if (!library.module) {
        VD_LOG(g_log, VD_LOG_ERROR, file, method, "LoadLibrary failed, with dll name=%s", kToolFileName);
        return false;
    }
    auto get = reinterpret_cast<ToolGetInterfaceFn>(vd_module_symbol(library.module, "GetInterface"));
    library.table = get ? get(VD_TOOL_LIBRARY_GUID) : nullptr;
    if (!library.table) {
        VD_LOG(g_log, VD_LOG_ERROR, file, method, "Get tool Interface failed, with dll name=%s",
               kToolFileName);
        return false;
    }
    return true;
}

// Copies `text` into a field of `size` bytes; false (field untouched) when it does not fit whole.
bool copy_field(char* field, size_t size, const char* text) {
    if (!fitsField(text, size)) return false;
    memset(field, 0, size);
    memcpy(field, text, strlen(text));
    return true;
}

}  // namespace

int LoadToolLibraryFile(std::string* absolutePath) {
    const std::string image_path = imagePath();
    ImageItem handles{imageTable()};
    if (handles.table) handles.image = handles.table->OpenImage(image_path.c_str());
    if (!handles.image) {
        VD_LOG(g_log, VD_LOG_ERROR, "SessionFex", "CSessionFex::LoadToolLibraryFile",
               "open firmware failed!, path=%s", image_path.c_str());
        return -1;
    }
    handles.item = handles.table->OpenItem(handles.image, VD_TOOL_ITEM_MAIN, VD_TOOL_ITEM_SUB);
    if (!handles.item) {
        VD_LOG(g_log, VD_LOG_ERROR, "SessionFex", "CSessionFex::LoadToolLibraryFile",
               "failed to open item main type=%s, sub type=%s", VD_TOOL_ITEM_MAIN, VD_TOOL_ITEM_SUB);
        return -1;
    }
    const uint64_t length = handles.table->GetItemLength(handles.image, handles.item);
    char folder[4096];
    if (length == 0 || length > kToolFileLimit || !getcwd(folder, sizeof folder)) {
        VD_LOG(g_log, VD_LOG_ERROR, "SessionFex", "CSessionFex::LoadToolLibraryFile",
               "tool item of %llu bytes not usable", static_cast<unsigned long long>(length));
        return -1;
    }
    const std::string target = std::string(folder) + "/" + kToolFileName;
    std::string temporary;
    const int fd = vd_create_temp_file(folder, ".tool.scj.", &temporary);
    if (fd < 0) {
        VD_LOG(g_log, VD_LOG_ERROR, "SessionFex", "CSessionFex::LoadToolLibraryFile",
               "can not write tool file %s", target.c_str());
        return -1;
    }
    const bool copied = copy_item(handles.table, handles.image, handles.item, length, fd);
    const bool closed = close(fd) == 0;
    if (!copied || !closed || rename(temporary.c_str(), target.c_str()) != 0) {
        unlink(temporary.c_str());
        VD_LOG(g_log, VD_LOG_ERROR, "SessionFex", "CSessionFex::LoadToolLibraryFile",
               "can not write tool file %s", target.c_str());
        return -1;
    }
    *absolutePath = target;
    return 0;
}

int RunFel2Fes(CSessionFex& session) {
    std::lock_guard<std::mutex> guard(g_toolMutex);
    ToolLibrary library;
    if (!load_tool_library(library, "SessionFex", "CSessionFex::Fel2Fes")) return -1;
    TOOL_FEL_PARA_t& block = session.felParams();
    block.EraseAnswer = reinterpret_cast<uint32_t*>(session.toolData());
    block.fes = session.fesValue();
    block.reserved = session.reservedArea();
    block.efex_if = transportTable();
    block.img_if = imageTable();
    block.ChooseModeEnable = 0;
    const std::string image_path = imagePath();
    if (!copy_field(block.DevicePath, sizeof block.DevicePath, session.devicePath()) ||
        !copy_field(block.ImagePath, sizeof block.ImagePath, image_path.c_str())) {
        VD_LOG(g_log, VD_LOG_ERROR, "SessionFex", "CSessionFex::Fel2Fes", "device or image path too long");
        return -1;
    }
    const int result = library.table->ToolEntry_fel(&block, nullptr);
    if (result != 0) {
        VD_LOG(g_log, VD_LOG_ERROR, "SessionFex", "CSessionFex::Fel2Fes",
               "fel 2 fes failed with image path=%s", image_path.c_str());
        return -1;
    }
    return 0;
}

int RunBurn(CSessionFex& session, const char* imagePathArg, uint32_t workMode, uint32_t nextWork,
            uint32_t downloadBitmap) {
    std::lock_guard<std::mutex> guard(g_toolMutex);
    if (!setImagePath(imagePathArg)) return -1;
    ToolLibrary library;
    if (!load_tool_library(library, "SessionFes", "CSessionFes::Burn")) return -1;
    TOOL_THREAD_PARA_t& block = g_burnBlock;
    memset(&block, 0, sizeof block);
    block.Version = VD_TOOL_PARA_VERSION;
    VD_LOG(g_log, VD_LOG_INFO, "SessionFes", "CSessionFes::Burn", "pThreadParam->Version =  %04x\n",
           block.Version);
    block.Length = sizeof block;
    block.WorkMode = workMode;
    block.Hwnd = 0;
    block.ImageOpenMode = VD_TOOL_IMAGE_OPEN_FILE;
    block.ID = 0;
    block.DeviceOpenMode = VD_TOOL_DEVICE_OPEN_MODE;
    if (!copy_field(block.ImagePath, sizeof block.ImagePath, imagePathArg) ||
        !copy_field(block.DevicePath, sizeof block.DevicePath, session.devicePath())) {
        VD_LOG(g_log, VD_LOG_ERROR, "SessionFes", "CSessionFes::Burn", "device or image path too long");
        return -1;
    }
    block.reserved5 = -1;
    memset(g_burnRows, 0, sizeof g_burnRows);
    copy_field(g_burnRows[0].Guid, sizeof g_burnRows[0].Guid, VD_TOOL_TRANSPORT_GUID);
    g_burnRows[0].Interface = transportTable();
    copy_field(g_burnRows[1].Guid, sizeof g_burnRows[1].Guid, VD_TOOL_IMAGE_GUID);
    g_burnRows[1].Interface = imageTable();
    block.PluginCount = 3;
    block.PluginTable = g_burnRows;
    block.DlMapBuffer = session.toolData();
    block.Percent = 0;
    block.Code = 0;
    block.priv_info = nullptr;
    block.dlbitmap = downloadBitmap;
    block.NextWorkCode = nextWork;
    return library.table->fes_thread(&block);
}

}  // namespace vd::command
