// Opening a document with the desktop's default program (xdg-open), never through a shell.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/process.h"
#include "win_script.h"

namespace {

bool onPath(const char* program) {
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

BOOL OpenDocument(const char* path) {
    if (!path || !*path) return FALSE;
    // A name starting with '-' would read as an option of the opener.
    std::string target = path[0] == '-' ? std::string("./") + path : std::string(path);
    {
        auto& s = vdwin::script();
        std::lock_guard<std::mutex> lock(s.mu);
        if (s.on) {
            s.documents.push_back(target);
            return TRUE;
        }
    }
    if (!onPath("xdg-open")) return FALSE;
    // The opener may stay as long as the program it starts: nobody waits for it.
    std::thread([target] {
        VdProcessOptions options;
        options.argv = {"xdg-open", target};
        vd_process_run(options);
    }).detach();
    return TRUE;
}
