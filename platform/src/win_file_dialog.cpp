// The open-file dialog: zenity started with an argument vector, messages served while it is open.
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/process.h"
#include "win_internal.h"
#include "win_script.h"

using namespace vdwin;

namespace {

using FilterList = std::vector<std::pair<std::string, std::string>>;

// "Name\0patterns\0...\0\0" into pairs; a name without patterns ends the list.
FilterList parseFilters(const char* list) {
    // For "Text\0*.txt\0\0" the first pass stores the pair Text and *.txt, and the pointer then
    // rests on the final zero, which ends the loop. The list must end in a double zero; the cap of
    // 64 pairs bounds the result.
    FilterList filters;
    if (!list) return filters;
    const char* p = list;
    while (*p && filters.size() < 64) {
        std::string name = p;
        p += name.size() + 1;
        if (!*p) break;
        std::string patterns = p;
        p += patterns.size() + 1;
        filters.emplace_back(std::move(name), std::move(patterns));
    }
    return filters;
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool isRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "/a/b.txt" has its last slash at 2, so the name starts at 3. Without a slash the whole string is
// the name.
size_t nameOffset(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// The dot must come after the first character of the name. In "/h/.rc" both dot and name start are
// 3, so a hidden file has no extension; a dot in a folder name, as in "/a.d/file", does not count
// either.
bool hasExtension(const std::string& path) {
    size_t dot = path.rfind('.');
    return dot != std::string::npos && dot > nameOffset(path);
}

// zenity's filter argument: "name | pattern pattern"; '|' inside the name would split it.
std::string zenityFilter(const std::pair<std::string, std::string>& filter) {
    std::string name = filter.first;
    for (char& c : name)
        if (c == '|') c = '/';
    // Turns the semicolon list into a space-separated one: "*.c; *.h" becomes "*.c *.h". A pattern
    // with an inner space is dropped, since zenity would read it as two patterns. If none remain,
    // "*" shows all files.
    std::string patterns;
    size_t start = 0;
    while (start <= filter.second.size()) {
        size_t end = filter.second.find(';', start);
        if (end == std::string::npos) end = filter.second.size();
        std::string one = filter.second.substr(start, end - start);
        while (!one.empty() && one.front() == ' ') one.erase(one.begin());
        while (!one.empty() && one.back() == ' ') one.pop_back();
        if (!one.empty() && one.find(' ') == std::string::npos)
            patterns += (patterns.empty() ? "" : " ") + one;
        start = end + 1;
    }
    return "--file-filter=" + name + " | " + (patterns.empty() ? "*" : patterns);
}

// Each argument is a separate element and no shell is involved, so titles and paths with spaces or
// quotes need no escaping.
std::vector<std::string> zenityArguments(const ScriptedFileDialog& request, DWORD filterIndex,
                                         const std::string& initialName) {
    std::vector<std::string> argv = {"zenity", "--file-selection"};
    argv.push_back("--title=" + (request.title.empty() ? std::string("Open") : request.title));
    std::string start = request.initialDir;
    // The slash joins folder and name: "/d" and "a.txt" give "/d/a.txt". With no name, "/d/" makes
    // zenity start inside the folder.
    if (!start.empty() && start.back() != '/') start += '/';
    start += initialName;
    if (!start.empty()) argv.push_back("--filename=" + start);
    // zenity offers its first filter first: the chosen one leads, the others keep their order.
    const size_t first = filterIndex >= 1 && filterIndex <= request.filters.size() ? filterIndex - 1 : 0;
    // filterIndex counts from 1. With three filters and index 2 the order is second, first, third;
    // 0 or an index past the end leaves the list as it was.
    if (!request.filters.empty()) argv.push_back(zenityFilter(request.filters[first]));
    for (size_t i = 0; i < request.filters.size(); ++i)
        if (i != first) argv.push_back(zenityFilter(request.filters[i]));
    return argv;
}

// Runs the dialog program on a helper thread while this thread keeps serving its messages. WM_QUIT
// cancels the dialog (and is passed on).
bool runDialogProgram(const std::vector<std::string>& argv, std::string* chosen) {
    // The helper thread uses these locals by reference, so it must be joined before the function
    // returns.
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    VdProcessResult result;
    std::thread runner([&] {
        VdProcessOptions options;
        options.argv = argv;
        options.cancel = &cancel;
        result = vd_process_run(options);
        // Set last, after result is complete. It does not wake this thread's queue, so the loop
        // below has to come back by itself to notice it.
        finished = true;
    });
    while (!finished) {
        MSG m;
        while (!cancel && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                // The quit message was removed from the queue, so it is posted again for the
                // caller's own loop to see.
                PostQuitMessage(static_cast<int>(m.wParam));
                cancel = true;
                break;
            }
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
        if (cancel) break;
        WaitMessage(20);
    }
    // After a cancel, vd_process_run kills the dialog at its next check, so the join does not wait
    // for the user. result is read only after the join.
    runner.join();
    if (!result.ok()) return false;
    std::string path = result.output;
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    // Trailing line ends are already gone, so a newline left here is inside the output, which is
    // then refused as not being a single plain path.
    if (path.empty() || path.find('\n') != std::string::npos) return false;
    *chosen = path;
    return true;
}

}  // namespace

BOOL GetOpenFileName(OPENFILENAME* request) {
    if (!request || !request->lpstrFile || request->nMaxFile == 0) return FALSE;
    ScriptedFileDialog asked{request->hwndOwner,
                             request->lpstrTitle ? request->lpstrTitle : "",
                             parseFilters(request->lpstrFilter),
                             request->lpstrInitialDir ? request->lpstrInitialDir : "",
                             request->lpstrDefExt ? request->lpstrDefExt : "",
                             request->Flags};
    // lpstrFile is both input and output, so the suggested name is copied before the buffer is
    // cleared. strnlen keeps the read inside the buffer if it has no terminator.
    std::string initialName(request->lpstrFile, strnlen(request->lpstrFile, request->nMaxFile));
    request->lpstrFile[0] = '\0';
    request->nFileOffset = request->nFileExtension = 0;
    if (request->lpstrFileTitle && request->nMaxFileTitle) request->lpstrFileTitle[0] = '\0';

    std::string chosen;
    bool picked = false;
    bool scripted = false;
    {
        // In scripted mode the request is recorded and the next prepared path stands in for the
        // user's choice. No path left, or an empty one, acts as a cancelled dialog.
        auto& s = script();
        std::lock_guard<std::mutex> lock(s.mu);
        if (s.on) {
            scripted = true;
            s.dialogs.push_back(asked);
            if (!s.paths.empty()) {
                chosen = s.paths.front();
                s.paths.pop_front();
                picked = !chosen.empty();
            }
        }
    }
    if (!scripted) {
        HWND root = asked.owner ? GetAncestor(asked.owner, GA_ROOT) : nullptr;
        // Only a root that was enabled is disabled and later enabled again, so one the caller had
        // already disabled stays so.
        const bool disableRoot = root && IsWindowEnabled(root);
        if (disableRoot) EnableWindow(root, FALSE);
        picked = runDialogProgram(zenityArguments(asked, request->nFilterIndex, initialName), &chosen);
        // Messages were served while the dialog was open, so the owner may have been destroyed
        // meanwhile.
        if (disableRoot && IsWindow(root)) {
            EnableWindow(root, TRUE);
            SetActiveWindow(root);
        }
    }
    if (!picked) return FALSE;

    // With "txt" as default, a typed "/d/report" becomes "/d/report.txt", unless "/d/report"
    // already exists. This comes before the checks below so that they see the final path.
    if (!asked.defaultExt.empty() && !exists(chosen) && !hasExtension(chosen))
        chosen += "." + asked.defaultExt;
    if ((asked.flags & OFN_FILEMUSTEXIST) && !isRegularFile(chosen)) return FALSE;
    // The extra byte is for the terminator: a buffer of 260 takes at most 259 characters. The
    // second limit keeps the offsets below within 16 bits.
    if (chosen.size() + 1 > request->nMaxFile || chosen.size() > 0xFFFF) return FALSE;

    std::memcpy(request->lpstrFile, chosen.c_str(), chosen.size() + 1);
    const size_t name = nameOffset(chosen);
    request->nFileOffset = static_cast<uint16_t>(name);
    const size_t dot = chosen.rfind('.');
    // For "/d/a.txt" the name offset is 3 and the extension offset 5, just after the dot. Without
    // an extension, as in "/d/a", it is 4, the position of the terminator.
    request->nFileExtension =
        static_cast<uint16_t>(dot != std::string::npos && dot > name ? dot + 1 : chosen.size());
    // A title buffer without room for name and terminator stays empty, and the call still
    // succeeds.
    if (request->lpstrFileTitle && request->nMaxFileTitle > chosen.size() - name)
        std::memcpy(request->lpstrFileTitle, chosen.c_str() + name, chosen.size() - name + 1);
    return TRUE;
}
