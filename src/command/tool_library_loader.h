#pragma once
// Runs the firmware download library ("tools") that travels inside the firmware image: writes its
// image item to "tool.scj" in the current folder, loads it, calls one slot on the caller's thread and
// unloads it again, so every operation starts the library with fresh state.
#include <stdint.h>

#include <string>

namespace vd::command {

class CSessionFex;

// The tool file's name, in the process's current folder.
constexpr const char* kToolFileName = "tool.scj";

// Writes the "KJTOOLSB" item of the library image to "tool.scj": into a new file created beside
// it, every read and write checked, then renamed into place. On success *absolutePath names the
// file. Answers 0, or -1 (no tool file is left behind, an earlier one stays as it was).
int LoadToolLibraryFile(std::string* absolutePath);

// The FEL-to-FES switch on a connected FEL session. The caller has already set the library image
// table and image path. Answers 0 on success, -1 on any failure.
int RunFel2Fes(CSessionFex& session);

// A burn on a connected FES or DRAM session (the FES session derives from the FEL one). Answers the
// tool library's burn result unchanged (0 = success), or -1 when the library could not be run.
int RunBurn(CSessionFex& session, const char* imagePath, uint32_t workMode, uint32_t nextWork,
            uint32_t downloadBitmap);

}  // namespace vd::command
