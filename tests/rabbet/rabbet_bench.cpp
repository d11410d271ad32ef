// rabbet_bench: how fast the FAT reader extracts a folder. Makes a FAT32 image with mtools (64
// files of 256 KiB and 200 small keys in one folder), then times opening it and extracting the
// folder into a fresh destination, five rounds each; prints the best round.
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "fat_fixture.h"
#include "rabbet/extract.h"
#include "rabbet/fat_volume.h"

int main() {
    using Clock = std::chrono::steady_clock;
    rabbet_test::ScratchDir dir;
    std::vector<rabbet_test::FatFile> files;
    std::string big(256 * 1024, 'b');
    for (int i = 0; i < 64; ++i) files.push_back({"data/file-" + std::to_string(i) + ".bin", big});
    for (int i = 0; i < 200; ++i)
        files.push_back({"data/key number " + std::to_string(i) + ".txt", "0123456789"});
    const std::string image = dir / "bench.img";
    if (std::string error = rabbet_test::MakeFatImage(image, rabbet_test::FatKind::k32, {"data"}, files);
        !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const double megabytes = 64 * 0.25 + 200 * 10 / 1e6;
    double best_open = 1e9, best_extract = 1e9;
    for (int round = 0; round < 5; ++round) {
        std::string error;
        const auto t0 = Clock::now();
        auto volume = rabbet::FatVolume::Open(rabbet::OpenFileSource(image.c_str(), &error), &error);
        const auto t1 = Clock::now();
        const std::string out = dir / ("out" + std::to_string(round));
        std::filesystem::create_directory(out);
        const int n = volume ? rabbet::ExtractFolder(*volume, "\\DATA", out, &error) : -1;
        const auto t2 = Clock::now();
        if (n != 264) {
            std::fprintf(stderr, "extraction failed: %d %s\n", n, error.c_str());
            return 1;
        }
        best_open = std::min(best_open, std::chrono::duration<double, std::milli>(t1 - t0).count());
        best_extract = std::min(best_extract, std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    std::printf("open: %.3f ms\nextract 264 files (%.1f MB): %.1f ms, %.0f MB/s\n", best_open, megabytes,
                best_extract, megabytes / (best_extract / 1000));
    return 0;
}
