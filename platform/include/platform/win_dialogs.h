#pragma once
// Message boxes, the open-file dialog and opening a document with the desktop's program, with a
// script hook so tests answer them and read what was shown.
//
// Message boxes may be raised from any thread: with an owner window they run on the owner's thread,
// without one on the UI thread (the thread running the outermost message loop, or the one that
// installed the backend); the caller waits for the answer, and calls sent to the caller's own
// thread are served meanwhile. With no UI thread (before any loop runs, or after it ended) the box
// runs on the calling thread. The owner (its top-level window) is disabled while the box is open.
#include <string>
#include <utility>
#include <vector>

#include "platform/win_window.h"

// Shows a message box (MB_OK, MB_OKCANCEL or MB_YESNO, with an MB_ICON* value) and answers IDOK,
// IDCANCEL, IDYES or IDNO. A script answer comes first; then the backend; without either (headless)
// the text goes to the debugger output and the safe answer is given: IDOK, IDCANCEL, IDNO.
// A NULL text or caption counts as empty; a caption NULL is shown as "Error" as on Windows.
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);

// The open-file dialog. lpstrFilter is a list of NUL-terminated pairs (shown name, patterns
// separated by ';'), ended by an empty string: "Image\0*.img\0All\0*.*\0\0". The chosen path is
// written to lpstrFile (nMaxFile bytes with the NUL); lpstrDefExt ("img", no dot) is appended to a
// chosen name without extension; OFN_FILEMUSTEXIST refuses a name that is not an existing file.
// nFileOffset and nFileExtension give the offsets of the name and of its extension in lpstrFile.
struct OPENFILENAME {
    HWND hwndOwner;
    const char* lpstrFilter;
    DWORD nFilterIndex;  // 1-based filter shown first; 0 means the first
    char* lpstrFile;     // in: initial name or ""; out: the chosen path
    DWORD nMaxFile;
    const char* lpstrInitialDir;
    const char* lpstrTitle;
    DWORD Flags;  // OFN_*
    uint16_t nFileOffset;
    uint16_t nFileExtension;
    const char* lpstrDefExt;
    char* lpstrFileTitle;  // optional: receives the chosen file's name without its folder
    DWORD nMaxFileTitle;
};
// TRUE with the chosen path; FALSE when cancelled, when the path does not fit nMaxFile, when
// OFN_FILEMUSTEXIST refuses it, or when no dialog program can be started (lpstrFile then "").
// Runs zenity (an argument vector, never a shell) on the calling thread, serving messages while
// it is open; its owner is disabled meanwhile. A WM_QUIT arriving meanwhile cancels the dialog and
// is passed on.
BOOL GetOpenFileName(OPENFILENAME* request);

// Opens a file or folder with the desktop's default program (xdg-open, argument vector). Answers
// TRUE when the opener was started. A relative path starting with '-' is passed as "./-..." so it
// never reads as an option.
BOOL OpenDocument(const char* path);

// ---- Script hook (tests) ----
// While scripting is on, nothing is shown: message boxes take the next queued answer (the safe
// answer when none is queued), file dialogs take the next queued path ("" = cancelled, and
// cancelled when none is queued), documents are not opened; every box, dialog and document is
// recorded. All of it is process-wide and thread-safe.
struct ScriptedMessageBox {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};
struct ScriptedFileDialog {
    HWND owner;
    std::string title;
    std::vector<std::pair<std::string, std::string>> filters;  // (shown name, patterns)
    std::string initialDir;
    std::string defaultExt;
    DWORD flags;
};

namespace win_script {
// Turns scripting on (and clears queues and records) or off.
void Enable(bool on);
bool Enabled();
void QueueMessageBoxAnswer(int answer);
void QueueFilePath(const std::string& path);
std::vector<ScriptedMessageBox> MessageBoxes();
std::vector<ScriptedFileDialog> FileDialogs();
std::vector<std::string> OpenedDocuments();
// Waits (without pumping) until at least `count` message boxes were recorded; false on time-out.
bool WaitForMessageBoxes(size_t count, int timeoutMs);
}  // namespace win_script
