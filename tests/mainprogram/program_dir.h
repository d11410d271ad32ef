#pragma once
// A private copy of the program directory for one test process: every file and folder of the built
// program directory linked in, except the settings (a fresh copy of config/, which the tests write)
// and the plug-in folder (only the plug-ins a test asks for). Also the environment that keeps a
// test's program away from the user's: its own private folder, log file, rule folders and no adb.
#include <string>
#include <vector>

namespace vd::test {

// A fresh 0700 folder under $TMPDIR (or /tmp); "" on failure.
std::string MakePrivateTempDir(const char* tag);

// Points XDG_RUNTIME_DIR, VD_LOG_FILE and VD_UDEV_RULES_DIRS below `root`, and VD_ADB_PROGRAM at a
// program that does not exist. Call before anything uses the private folder.
void IsolateEnvironment(const std::string& root);

// The built program directory ($VD_PROGRAM_DIR).
std::string BuiltProgramDir();

// Makes `dir` a program directory as above; `plugins` are folders linked into its plug-in folder.
bool MakeProgramDir(const std::string& dir, const std::vector<std::string>& plugins, std::string* error);

// Reads a whole file ("" when missing).
std::string ReadFile(const std::string& path);

}  // namespace vd::test
