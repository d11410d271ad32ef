// Message boxes: carried to the UI thread, answered by the script, the backend or headless.
#include <string>

#include "platform/debug_output.h"
#include "win_internal.h"
#include "win_script.h"

using namespace vdwin;

namespace {

bool supportedButtons(UINT type) {
    const UINT buttons = type & MB_TYPEMASK;
    return buttons == MB_OK || buttons == MB_OKCANCEL || buttons == MB_YESNO;
}

// The answer of a box nobody can see: the button that changes nothing.
int safeAnswer(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return IDCANCEL;
        case MB_YESNO:
            return IDNO;
        default:
            return IDOK;
    }
}

bool scriptedAnswer(HWND owner, const std::string& text, const std::string& caption, UINT type, int* answer) {
    auto& s = script();
    {
        std::lock_guard<std::mutex> lock(s.mu);
        if (!s.on) return false;
        s.boxes.push_back(ScriptedMessageBox{owner, text, caption, type});
        if (s.answers.empty()) {
            *answer = safeAnswer(type);
        } else {
            *answer = s.answers.front();
            s.answers.pop_front();
        }
    }
    s.cv.notify_all();
    return true;
}

// Shows the box on the calling thread.
int present(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    int answer = 0;
    if (scriptedAnswer(owner, text, caption, type, &answer)) return answer;

    HWND root = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    const bool disableRoot = root && IsWindowEnabled(root);
    if (disableRoot) EnableWindow(root, FALSE);
    WinBackend backend = backendFor(currentQueueRaw());
    if (backend.message_box)
        answer = backend.message_box(backend.context, owner, text.c_str(), caption.c_str(), type);
    if (answer != IDOK && answer != IDCANCEL && answer != IDYES && answer != IDNO) {
        vd_debug_printf("%s: %s\n", caption.c_str(), text.c_str());
        answer = safeAnswer(type);
    }
    if (disableRoot && IsWindow(root)) {
        EnableWindow(root, TRUE);
        if (!GetActiveWindow()) SetActiveWindow(root);
    }
    return answer;
}

// The thread a box without a living owner runs on: the backend's thread, else the thread running its
// outermost loop, while that loop has not ended.
std::shared_ptr<ThreadQueue> uiQueue() {
    std::shared_ptr<ThreadQueue> q;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mu);
        q = r.backendQueue ? r.backendQueue : r.loopQueue;
    }
    if (!q) return nullptr;
    std::lock_guard<std::mutex> lock(q->mu);
    return q->closed ? nullptr : q;
}

}  // namespace

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    if (!supportedButtons(type)) return 0;
    const std::string body = text ? text : "";
    const std::string title = caption ? caption : "Error";

    std::shared_ptr<Window> w = lookup(owner);
    std::shared_ptr<ThreadQueue> target = w ? w->queue : uiQueue();
    if (!w) owner = nullptr;
    if (target && target.get() != currentQueueRaw()) {
        auto call = std::make_shared<SentCall>();
        call->task = [=] {
            return static_cast<LRESULT>(present(IsWindow(owner) ? owner : nullptr, body, title, type));
        };
        CallOutcome outcome = carryCall(target, nullptr, call, -1);
        if (outcome.delivered) return static_cast<int>(outcome.result);
        owner = nullptr;  // the UI thread's loop ended: the box runs here
    }
    return present(owner, body, title, type);
}
