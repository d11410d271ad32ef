#pragma once
// State of the dialogs' script hook (see win_dialogs.h).
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win_dialogs.h"

namespace vdwin {

struct ScriptState {
    std::mutex mu;               // guards everything below
    std::condition_variable cv;  // signalled when a message box is recorded
    bool on = false;
    std::deque<int> answers;
    std::deque<std::string> paths;
    std::vector<ScriptedMessageBox> boxes;
    std::vector<ScriptedFileDialog> dialogs;
    std::vector<std::string> documents;
};

ScriptState& script();

}  // namespace vdwin
