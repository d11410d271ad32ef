// image_bench [PROGRAM_DIR [SCRATCH_DIR]]: packs a 1 GiB sparse partition and a 256 MiB file of
// written zeros, reads a 256 MiB data item through Mortise64 in the burn's 10 MiB windows, and
// times opening an image; prints time, throughput and disk use of each.
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "vd/image.h"
#include "vdimage/writer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times the packing, reading and opening of firmware images and prints one line per figure. main
// creates three source files in a fresh folder (only holes, written zeros, written 0x5A bytes) and
// packs each with Pack. It then loads the image module, reads the third image back in windows, and
// opens and closes it many times. A failed pack or module load breaks out of the single-pass do
// loop to the common cleanup, with status still 1.
double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// st_blocks counts units of 512 bytes whatever the file system's block size, and holes take none.
// 8 blocks are 4096 bytes, however long the file claims to be. A file that cannot be examined
// counts as 0.
uint64_t DiskBytes(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_blocks) * 512 : 0;
}

bool MakeFile(const std::string& path, uint64_t size, bool write_all, uint8_t fill) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    // Setting the length first leaves one large hole. Without write_all the file stays that way;
    // with it, the loop fills the hole in whole chunks of 1 MiB, so size should be a multiple of
    // that.
    bool ok = ftruncate(fileno(f), static_cast<off_t>(size)) == 0;
    if (write_all) {
        std::vector<uint8_t> chunk(1u << 20, fill);
        for (uint64_t at = 0; ok && at < size; at += chunk.size())
            ok = fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size();
    }
    // fclose comes first in the condition, so the file is closed even after a failed write, and an
    // error while flushing the last data counts as failure.
    return fclose(f) == 0 && ok;
}

bool Pack(const std::string& image, const std::string& source, const char* what) {
    vdimage::ImageWriter writer;
    std::string error;
    const auto start = Clock::now();
    if (!writer.AddFromFile("RFSFAT16", "rootfs.fex", source, &error) || !writer.Write(image, &error)) {
        fprintf(stderr, "pack failed: %s\n", error.c_str());
        return false;
    }
    const double s = Seconds(start);
    // The rate is based on the source's full length, holes included: 1 GiB of holes packed in 0.5
    // s prints as 2048 MiB/s.
    const double mib = static_cast<double>(std::filesystem::file_size(source)) / (1 << 20);
    printf("pack %-34s %8.3f s  %9.0f MiB/s  image on disk %8.1f KiB\n", what, s, mib / s,
           static_cast<double>(DiskBytes(image)) / 1024);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program_dir =
        argc > 1 ? argv[1] : (getenv("VD_PROGRAM_DIR") ? getenv("VD_PROGRAM_DIR") : ".");
    std::string scratch_base = argc > 2 ? argv[2] : "/tmp";
    std::string pattern = scratch_base + "/image-bench-XXXXXX";
    // mkdtemp replaces the X's in the string itself, so the folder name is copied only afterwards.
    if (!mkdtemp(pattern.data())) return 1;
    const std::string dir = pattern;
    int status = 1;
    do {
        if (!MakeFile(dir + "/sparse.bin", 1ull << 30, false, 0) ||
            !Pack(dir + "/sparse.img", dir + "/sparse.bin", "1 GiB sparse partition (holes)"))
            break;
        if (!MakeFile(dir + "/zeros.bin", 256u << 20, true, 0) ||
            !Pack(dir + "/zeros.img", dir + "/zeros.bin", "256 MiB of written zeros"))
            break;
        if (!MakeFile(dir + "/data.bin", 256u << 20, true, 0x5A) ||
            !Pack(dir + "/data.img", dir + "/data.bin", "256 MiB of data"))
            break;

        // RTLD_NOW resolves the module's symbols at once, so a missing one shows up here and not
        // during a timed call.
        void* module = dlopen((program_dir + "/Mortise64.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        auto get = module ? reinterpret_cast<ImageGetInterfaceFn>(dlsym(module, "GetInterface")) : nullptr;
        const ImageInterface* table = get ? get(nullptr) : nullptr;
        if (!table) {
            fprintf(stderr, "cannot load %s/Mortise64.so\n", program_dir.c_str());
            break;
        }
        const std::string image_path = dir + "/data.img";
        // One buffer serves all the reads. In full windows 256 MiB takes 26 of them, the last with
        // 6 MiB, and one more that returns 0 ends the loop.
        std::vector<uint8_t> window(10u << 20);
        for (int pass = 0; pass < 2; ++pass) {  // the second pass reads from the page cache
            void* image = table->OpenImage(image_path.c_str());
            // The item was packed as rootfs.fex, so this lookup depends on the module ignoring
            // case.
            void* item = image ? table->OpenItem(image, "RFSFAT16", "ROOTFS.FEX") : nullptr;
            if (!item) break;
            uint64_t total = 0;
            const auto start = Clock::now();
            for (uint64_t n; (n = table->ReadItem(image, item, window.data(), window.size())) > 0;)
                total += n;
            const double s = Seconds(start);
            printf("read 256 MiB in 10 MiB windows (pass %d)  %8.3f s  %9.0f MiB/s\n", pass + 1, s,
                   static_cast<double>(total) / (1 << 20) / s);
            table->CloseItem(image, item);
            table->CloseImage(image);
        }
        const int opens = 20000;
        const auto start = Clock::now();
        for (int i = 0; i < opens; ++i) {
            void* image = table->OpenImage(image_path.c_str());
            void* item = table->OpenItem(image, "RFSFAT16", "rootfs.fex");
            table->CloseItem(image, item);
            table->CloseImage(image);
        }
        // Average of the whole open and close sequence: 0.4 s for 20000 turns is 20 us each.
        printf("open image + item + close              %8.2f us each\n", Seconds(start) * 1e6 / opens);
        status = 0;
    } while (false);
    std::error_code ignored;
    // The overload with an error code does not throw when deletion fails, so the exit status still
    // reflects the benchmark.
    std::filesystem::remove_all(dir, ignored);
    return status;
}
