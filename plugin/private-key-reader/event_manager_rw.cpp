#include "event_manager_rw.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <platform/module.h>
#include <platform/private_dir.h>
#include <platform/win_dialogs.h>
#include <vd/firmware_tables.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int32_t kReadLimit = 5 * 1024 * 1024;
constexpr const char* kKeyFolderInImage = "\\ULI\\factory";

void Text(ResultCallback callback, const char* text) {
    if (callback) callback(text, static_cast<int32_t>(std::strlen(text)), VD_RESULT_TAB_TEXT);
}

bool WriteAll(int fd, const uint8_t* data, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n, length -= static_cast<size_t>(n);
    }
    return true;
}

// The whole content of a regular file (not a link), or false.
bool ReadKeyFile(int folder, const char* name, std::string* content) {
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    char piece[4096];
    for (ssize_t n; ok && (n = ::read(fd, piece, sizeof piece)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            ok = false;
        else
            content->append(piece, static_cast<size_t>(n));
    }
    ::close(fd);
    return ok;
}

// Keys are read as text: a CR LF pair arrives as LF.
std::string TextLines(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];
    return text;
}

// The KEY folder must be a real folder of ours that no one else can enter.
bool SafeFolder(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0;
}

}  // namespace

CEventManagerRW::~CEventManagerRW() {
    vd_module_unload(m_module);
}

int CEventManagerRW::Initialize() {
    if (m_fs) return 0;
    m_module = vd_module_load("Rabbet.dll");
    if (m_module == nullptr) {
        MessageBox(nullptr, "未发现测试用例所需插件", "警告", MB_OK);
        return -1;
    }
    auto get = reinterpret_cast<FileSystemGetInterfaceFn>(vd_module_symbol(m_module, "GetInterface"));
    m_fs = get ? get(nullptr) : nullptr;
    return m_fs ? 0 : -1;
}

bool CEventManagerRW::MallocReadData(int32_t size, std::vector<uint8_t>* buffer) {
    if (size > kReadLimit) {
        MessageBox(nullptr, "不支持大于5M的数据读写!", "错误", MB_OK);
        return false;
    }
    buffer->assign(static_cast<size_t>(size), 0);
    return true;
}

int CEventManagerRW::ReadData(RunContext* context, std::vector<uint8_t>* buffer) {
    std::unique_ptr<CRWBase, void (*)(CRWBase*)> reader(CreateRW("flash", m_tables), ReleaseRW);
    if (!reader) return -1;
    reader->SetDeviceId(context->device_name);
    reader->SetImagePath(context->image_path);
    const int32_t size = context->read_size;
    if (size < 1 || size > kReadLimit) return -1;
    if (!MallocReadData(size, buffer)) return -1;
    return reader->Read(context->start_address, static_cast<uint64_t>(size), buffer->data()) == 0 ? 0 : -1;
}

std::string CEventManagerRW::KeyFolder() {
    const std::string dir = vd_private_dir();
    return dir.empty() ? std::string() : dir + "/KEY";
}

bool CEventManagerRW::ExtractKeys(const std::vector<uint8_t>& partition, const std::string& key_folder) {
    const std::string dir = vd_private_dir();
    std::string image_path;
    const int fd = dir.empty() ? -1 : vd_create_temp_file(dir.c_str(), "tmp.data.", &image_path);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, partition.data(), partition.size());
    ok = ::close(fd) == 0 && ok;
    int extracted = -1;
    if (ok && m_fs) {
        void* handle = m_fs->OpenFsImage(image_path.c_str());
        if (handle) {
            extracted = m_fs->ExtractFsFolder(handle, kKeyFolderInImage, (key_folder + "/").c_str());
            m_fs->CloseFsImage(handle);
        }
    }
    ::unlink(image_path.c_str());
    return extracted != -1;
}

std::string CEventManagerRW::CollectKeys(const std::string& key_folder) {
    const int folder = ::open(key_folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return {};
    std::vector<std::string> names;
    if (DIR* listing = ::fdopendir(::dup(folder))) {
        while (const dirent* e = ::readdir(listing)) {
            const std::string name = e->d_name;
            struct stat info;
            if (name.find(".txt", 1) == std::string::npos) continue;
            if (::fstatat(folder, e->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
                continue;
            names.push_back(name);
        }
        ::closedir(listing);
    }
    std::sort(names.begin(), names.end());
    std::string lines;
    for (const std::string& name : names) {
        std::string content;
        if (!ReadKeyFile(folder, name.c_str(), &content)) continue;  // left in place, not shown
        lines += name.substr(0, name.find('.')) + ":" + TextLines(content) + "\r\n";
        ::unlinkat(folder, name.c_str(), 0);
    }
    ::close(folder);
    return lines;
}

void CEventManagerRW::Run(RunContext* context, ResultCallback callback) {
    std::vector<uint8_t> mbr;
    context->read_size = VD_TABLE_BYTES;
    context->start_address = "0x00000000";
    if (ReadData(context, &mbr) != 0) return Text(callback, "read failed");

    const MbrPartition* found = nullptr;
    const uint32_t count = std::min<uint32_t>(vd_mbr_count(mbr.data()), VD_MBR_MAX_PARTITIONS);
    for (uint32_t i = 0; i < count && !found; ++i) {
        char name[17];
        vd_table_name(vd_mbr_partition(mbr.data(), i)->name, name);
        if (strcasecmp(name, "private") == 0) found = vd_mbr_partition(mbr.data(), i);
    }
    if (!found) return Text(callback, "Can not find private partition");

    // The partition's size is its low length word taken as a count of bytes.
    std::snprintf(m_start, sizeof m_start, "0x%08X", vd_mbrpart_addrlo(found));
    const int32_t size = static_cast<int32_t>(vd_le32(&found->lenlo));
    char head[128];
    std::snprintf(head, sizeof head, "private offset：%s\r\nsize：%d\r\n", m_start, size);
    std::string result = head;

    std::vector<uint8_t> partition;
    context->read_size = size;
    context->start_address = m_start;
    if (ReadData(context, &partition) != 0) return Text(callback, "Read Private partition failed");

    // A KEY folder that still holds files keeps them; an empty one is made anew.
    const std::string key_folder = KeyFolder();
    if (key_folder.empty()) return;
    ::rmdir(key_folder.c_str());
    if (::mkdir(key_folder.c_str(), 0700) != 0 && errno != EEXIST) return;
    if (!SafeFolder(key_folder)) return;
    if (!ExtractKeys(partition, key_folder)) return;

    result += "Private Key：\r\n";
    result += CollectKeys(key_folder);
    // Handed over whole and never used as a format.
    if (callback) callback(result.c_str(), static_cast<int32_t>(result.size()), VD_RESULT_TAB_TEXT);
    MessageBox(nullptr, "Read success", "Tip", MB_OK);
}
