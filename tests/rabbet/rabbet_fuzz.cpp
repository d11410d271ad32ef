#include "rabbet_fuzz.h"

#include <string>
#include <vector>

#include "rabbet/extract.h"
#include "rabbet/fat_volume.h"

void FuzzFatReader(const uint8_t* data, size_t size) {
    std::string error;
    auto volume =
        rabbet::FatVolume::Open(rabbet::MemorySource(std::vector<uint8_t>(data, data + size)), &error);
    if (!volume) return;
    rabbet::DirEntry found;
    volume->FindPath("\\ULI\\factory", &found, &error);
    std::vector<rabbet::PlannedEntry> plan;
    rabbet::PlanExtraction(*volume, volume->Root(), &plan, &error);
    size_t total = 0;
    for (const rabbet::PlannedEntry& p : plan)
        if (!p.entry.IsDirectory())
            volume->ReadFile(
                p.entry, [&](const uint8_t*, size_t n) { return (total += n) < (64u << 20); }, &error);
}
