#pragma once
// Extraction of a folder of a volume into a folder on disk.
#include <string>
#include <vector>

#include "rabbet/fat_volume.h"

namespace rabbet {

// One file or folder to make, relative to the destination ('/' between components).
struct PlannedEntry {
    std::string path;
    DirEntry entry;
};

// True when a name may become one path component inside the destination: not empty, not "." or
// "..", without '/', '\\' or a control character.
bool SafeName(const std::string& name);

// Checks the tree below `folder` (names, folder loops, every file's chain, files sharing clusters)
// and lists what an extraction makes: each folder before its contents. Depth is limited to 32 folders.
bool PlanExtraction(const FatVolume& volume, const DirEntry& folder, std::vector<PlannedEntry>* plan,
                    std::string* error);

// Makes the planned entries below the folder `destination` (which must exist): folders 0700, files
// 0600 written to a fresh name and renamed into place; links are never followed. Answers the number
// of files written, or -1 with a reason.
int WritePlan(const FatVolume& volume, const std::vector<PlannedEntry>& plan, const std::string& destination,
              std::string* error);

// Both: the number of files written, or -1.
int ExtractFolder(const FatVolume& volume, const std::string& folder, const std::string& destination,
                  std::string* error);

}  // namespace rabbet
