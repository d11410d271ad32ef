// The script hook of the dialogs: queued answers and records of what would have been shown.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "win_script.h"

namespace vdwin {

ScriptState& script() {
    static ScriptState* s = new ScriptState;  // never destroyed, like the registry
    return *s;
}

}  // namespace vdwin

namespace win_script {

using vdwin::script;

// Switching either way empties every queue and record, so answers and paths must be queued after
// Enable(true), not before.
void Enable(bool on) {
    auto& s = script();
    std::lock_guard<std::mutex> lock(s.mu);
    s.on = on;
    s.answers.clear();
    s.paths.clear();
    s.boxes.clear();
    s.dialogs.clear();
    s.documents.clear();
}

bool Enabled() {
    auto& s = script();
    std::lock_guard<std::mutex> lock(s.mu);
    return s.on;
}

// Answers are used first in, first out, one per box, and returned unchecked against the buttons
// that box offers.
void QueueMessageBoxAnswer(int answer) {
    auto& s = script();
    std::lock_guard<std::mutex> lock(s.mu);
    s.answers.push_back(answer);
}

void QueueFilePath(const std::string& path) {
    auto& s = script();
    std::lock_guard<std::mutex> lock(s.mu);
    s.paths.push_back(path);
}

// Returns a copy made under the lock, so the caller can read it while another thread records more
// boxes.
std::vector<ScriptedMessageBox> MessageBoxes() {
    auto& s = script();
    std::lock_guard<std::mutex> lock(s.mu);
    return s.boxes;
}

std::vector<ScriptedFileDialog> FileDialogs() {
    auto& s = script();
    std::lock_guard<std::mutex> lock(s.mu);
    return s.dialogs;
}

std::vector<std::string> OpenedDocuments() {
    auto& s = script();
    std::lock_guard<std::mutex> lock(s.mu);
    return s.documents;
}

// `count` is the total since the last Enable, not the number of new boxes. The wait releases the
// mutex so another thread can record; a negative timeout becomes 0 and just tests the present
// state.
bool WaitForMessageBoxes(size_t count, int timeoutMs) {
    auto& s = script();
    std::unique_lock<std::mutex> lock(s.mu);
    return s.cv.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                         [&] { return s.boxes.size() >= count; });
}

}  // namespace win_script
