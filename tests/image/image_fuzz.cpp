#include "image_fuzz.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "image_test_util.h"
#include "vdimage/reader.h"

namespace {

void TryOpen(const std::vector<uint8_t>& bytes) {
    const int fd = memfd_create("fuzz-image", MFD_CLOEXEC);
    if (fd < 0) return;
    if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        close(fd);
        return;
    }
    std::string error;
    auto reader = vdimage::ImageReader::FromFd(fd, &error);
    if (!reader) return;
    std::vector<uint8_t> buffer(4096);
    for (size_t i = 0; i < reader->items().size(); ++i) {
        const auto& item = reader->items()[i];
        reader->Find(item.main(), item.sub());
        // Every accepted item must lie within the file: reading it whole gives its full length.
        uint64_t got = 0;
        for (int64_t n; (n = reader->ReadAt(i, got, buffer.data(), buffer.size())) > 0;) got += n;
        if (got != item.length) __builtin_trap();
    }
}

}  // namespace

void FuzzImageReader(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    TryOpen(bytes);
    image_test::FixTableCrc(&bytes);
    TryOpen(bytes);
}
