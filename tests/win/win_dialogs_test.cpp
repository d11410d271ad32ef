// Message boxes from any thread, the open-file dialog (scripted and through a stand-in zenity) and
// opening documents.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <future>
#include <sstream>
#include <string>

#include "platform/debug_output.h"
#include "platform/win_backend.h"
#include "win_test_support.h"

using namespace wintest;

namespace {

// Exercises message boxes, the open-file dialog and opening documents, with scripted answers as
// well as through a test backend and small shell scripts on PATH. Scripted answers apply until a
// test calls win_script::Enable(false). The fixture gives each test its own temporary folder and
// puts PATH back at the end. Where a worker thread raises a box while a window's thread is
// serving, that thread has to keep handling messages, or the worker would wait for it.
class DialogsTest : public WinTest {
  protected:
    void SetUp() override {
        WinTest::SetUp();
        char pattern[] = "/tmp/vd-win-dialogs-XXXXXX";
        // mkdtemp replaces the X characters in place, so the pattern is a writable array and is
        // copied to dir_ only afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        WinTest::TearDown();
        // Comes before the rm below: some tests leave PATH pointing at a folder without programs,
        // and the shell would not find rm. An empty savedPath_ means that PATH was never changed.
        if (!savedPath_.empty()) setenv("PATH", savedPath_.c_str(), 1);
        std::string command = "rm -rf '" + dir_ + "'";  // test-owned temporary folder
        EXPECT_EQ(system(command.c_str()), 0);
    }

    std::string MakeFile(const std::string& name, const std::string& content = "x") {
        std::string path = dir_ + "/" + name;
        // The temporary stream closes at the end of the statement, so the file is complete when
        // its path is returned.
        std::ofstream(path) << content;
        return path;
    }
    // Puts an executable script `name` first on PATH for this test.
    void FakeProgram(const std::string& name, const std::string& body) {
        std::string bin = dir_ + "/bin";
        mkdir(bin.c_str(), 0700);
        std::string path = bin + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body;
        chmod(path.c_str(), 0700);
        // Only the first call saves PATH. A second script in the same test would otherwise save
        // the changed value, and TearDown would put that back. Because the new PATH is built from
        // the saved one, bin is not added twice.
        if (savedPath_.empty()) savedPath_ = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
        setenv("PATH", (bin + ":" + savedPath_).c_str(), 1);
    }
    std::string Read(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string dir_;
    std::string savedPath_;
};

// Queued answers are used up in order. The boxes after them get the cautious one: No, Cancel, or
// OK where there is no other button.
TEST_F(DialogsTest, ScriptedMessageBoxesTakeQueuedAnswersAndRecordWhatWasShown) {
    win_script::QueueMessageBoxAnswer(IDYES);
    win_script::QueueMessageBoxAnswer(IDOK);
    EXPECT_EQ(MessageBox(nullptr, "是否安装驱动?", "Tip", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBox(nullptr, "Not Support Language!", "ERROR", MB_OK), IDOK);
    // Nothing queued: the answer that changes nothing.
    EXPECT_EQ(MessageBox(nullptr, "q", "c", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBox(nullptr, "q", "c", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(MessageBox(nullptr, nullptr, nullptr, MB_OK), IDOK);
    // This type gives 0 and leaves no record: six calls are made, but only five boxes are listed
    // below.
    EXPECT_EQ(MessageBox(nullptr, "q", "c", 3 /* yes, no and cancel */), 0);

    auto boxes = win_script::MessageBoxes();
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[0].text, "是否安装驱动?");
    EXPECT_EQ(boxes[0].caption, "Tip");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(boxes[2].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(boxes[4].text, "");
    // A null caption is recorded as "Error".
    EXPECT_EQ(boxes[4].caption, "Error");
}

TEST_F(DialogsTest, HeadlessBoxesWriteTheirTextAndGiveTheSafeAnswer) {
    win_script::Enable(false);
    // The sink is a plain function without captures, so it can only reach static storage. The text
    // is cleared because a static keeps its content when the test is repeated in one process.
    static std::string captured;
    captured.clear();
    vd_debug_set_sink([](const char* text, void*) { captured += text; }, nullptr);
    struct Case {
        UINT type;
        int answer;
    } cases[] = {{MB_OK, IDOK}, {MB_OKCANCEL | MB_ICONWARNING, IDCANCEL}, {MB_YESNO, IDNO}};
    for (const Case& c : cases)
        EXPECT_EQ(MessageBox(nullptr, "警告文本", "警告", c.type), c.answer) << c.type;
    // The sink is taken out before the text is examined, so nothing more is added to it.
    vd_debug_set_sink(nullptr, nullptr);
    // Caption and text are written together, joined by a colon and a space.
    EXPECT_NE(captured.find("警告: 警告文本"), std::string::npos);
}

TEST_F(DialogsTest, ABoxRaisedFromAWorkerRunsOnTheUiThreadWhileTheWorkerWaits) {
    TestWindow mainT;
    HWND main = Create(&mainT, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    win_script::QueueMessageBoxAnswer(IDOK);
    auto answer =
        std::async(std::launch::async, [main] { return MessageBox(main, "FEX Online", "WARNING", MB_OK); });
    // The box waits for the UI thread.
    ASSERT_TRUE(WaitFor(SentCallWaiting));
    // The worker is already waiting, but this thread has not pumped yet, so no box can have been
    // shown.
    EXPECT_TRUE(win_script::MessageBoxes().empty());
    // Waiting with zero seconds only asks whether the answer is there. Calling get() at once would
    // block this thread while the box waits for it, and neither would go on.
    PumpUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    EXPECT_EQ(answer.get(), IDOK);
    auto boxes = win_script::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, main);
}

// A backend whose box reports where and how it ran.
struct BoxProbe {
    std::thread::id thread;
    BOOL ownerEnabled = TRUE;
    HWND owner = nullptr;
};

TEST_F(DialogsTest, BoxesWithoutOwnerRunOnTheLoopThreadAndDisableTheOwnerWhileOpen) {
    win_script::Enable(false);
    // Static because the callback is a lambda without captures; the backend's other entries stay
    // zero.
    static BoxProbe probe;
    WinBackend backend{};
    backend.message_box = [](void*, HWND owner, const char*, const char*, UINT) -> int {
        probe.thread = std::this_thread::get_id();
        probe.owner = owner;
        probe.ownerEnabled = owner ? IsWindowEnabled(owner) : TRUE;
        return IDYES;
    };
    SetWinBackend(&backend);
    // WM_USER is the worker's signal that it has finished, and ends the loop with code 0.
    TestWindow mainT{nullptr, [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
                         if (m == WM_USER) PostQuitMessage(0);
                         return std::nullopt;
                     }};
    HWND main = Create(&mainT, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // If a box never comes back, the loop ends with 1 after ten seconds and the test fails instead
    // of hanging.
    SetTimer(main, 1, 10000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(1); });  // guard
    int withoutOwner = 0, withOwner = 0;
    BOOL enabledWithOwner = TRUE;
    std::thread worker([&] {
        withoutOwner = MessageBox(nullptr, "text", "caption", MB_YESNO);
        withOwner = MessageBox(main, "text", "caption", MB_YESNO);
        // The second box has overwritten what the first one left in probe, so this is the state
        // with an owner.
        enabledWithOwner = probe.ownerEnabled;
        PostMessage(main, WM_USER, 0, 0);
    });
    EXPECT_EQ(RunMessageLoop(), 0);
    // The join makes the worker's results readable here; the posted message alone only ended the
    // loop.
    worker.join();
    // The backend lives on this stack, so it is unregistered before the function returns.
    SetWinBackend(nullptr);
    EXPECT_EQ(withoutOwner, IDYES);
    EXPECT_EQ(withOwner, IDYES);
    EXPECT_EQ(probe.thread, std::this_thread::get_id());
    EXPECT_EQ(probe.owner, main);
    // The owner is disabled while its box is open and enabled again once the box has closed.
    EXPECT_FALSE(enabledWithOwner);
    EXPECT_TRUE(IsWindowEnabled(main));
}

TEST_F(DialogsTest, BoxesWorkBeforeAnyWindowAndAfterTheLoopEnded) {
    win_script::QueueMessageBoxAnswer(IDOK);
    // A fresh thread with no window and no loop anywhere.
    EXPECT_EQ(std::async(std::launch::async, [] { return MessageBox(nullptr, "a", "b", MB_OK); }).get(),
              IDOK);

    TestWindow mainT;
    HWND main = Create(&mainT);
    // Posted before the loop starts, so the loop ends as soon as it reads the quit message. The
    // window still exists after that, but its thread handles nothing more.
    PostQuitMessage(0);
    RunMessageLoop();
    // The UI thread no longer serves: the box runs on the worker instead of waiting for good.
    auto late = std::async(std::launch::async, [main] { return MessageBox(main, "late", "c", MB_OKCANCEL); });
    // The limit makes a box that still waits for the finished loop show up as a failure here.
    ASSERT_EQ(late.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // The queued answer went to the first box, so this one gets Cancel.
    EXPECT_EQ(late.get(), IDCANCEL);
    EXPECT_EQ(win_script::MessageBoxes().size(), 2u);
}

// One call of the file dialog. expected is checked against the full path, the file title and the
// name at the reported offset.
struct FileCase {
    const char* what;
    const char* queued;  // relative to the test folder; "" = cancelled
    DWORD flags;
    const char* defaultExt;
    DWORD bufferSize;
    BOOL result;
    const char* expected;  // relative to the test folder
};

TEST_F(DialogsTest, ScriptedFileDialogAppliesDefaultExtensionMustExistAndBufferSize) {
    MakeFile("fw.img");
    MakeFile("noext");
    // A folder whose name ends like an image file, so it is its being a folder that gets it
    // refused, not its name.
    mkdir((dir_ + "/folder.img").c_str(), 0700);
    // The default extension is added only when the chosen name does not exist as it stands: "fw"
    // becomes "fw.img", "noext" is found and kept, and "new" becomes "new.bin" without having to
    // exist because no flag asks for it. In the last case the path is longer than the 8 bytes the
    // caller allows.
    const FileCase cases[] = {
        {"chosen file", "fw.img", OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, "img", 1024, TRUE, "fw.img"},
        {"extension added", "fw", OFN_FILEMUSTEXIST, "img", 1024, TRUE, "fw.img"},
        {"existing name kept", "noext", OFN_FILEMUSTEXIST, "img", 1024, TRUE, "noext"},
        {"missing refused", "gone.img", OFN_FILEMUSTEXIST, "img", 1024, FALSE, ""},
        {"must exist wins over create prompt", "gone.dll",
         OFN_FILEMUSTEXIST | OFN_CREATEPROMPT | OFN_HIDEREADONLY, "", 1024, FALSE, ""},
        {"folder refused", "folder.img", OFN_FILEMUSTEXIST, "", 1024, FALSE, ""},
        {"missing allowed", "new", 0, "bin", 1024, TRUE, "new.bin"},
        {"cancelled", "", OFN_FILEMUSTEXIST, "img", 1024, FALSE, ""},
        {"does not fit", "fw.img", 0, "", 8, FALSE, ""},
    };
    for (const FileCase& c : cases) {
        // One entry is queued for each case, so the queue is used up when the loop ends.
        win_script::QueueFilePath(c.queued[0] ? dir_ + "/" + c.queued : std::string());
        // Both buffers start with old text, so a refused or cancelled call has to clear them to
        // match the expectation.
        char file[1024] = "leftover";
        char title[64] = "leftover";
        OPENFILENAME ofn{};
        ofn.lpstrFileTitle = title;
        ofn.nMaxFileTitle = sizeof title;
        // Pairs of label and pattern, each ended by a NUL. The literal's own closing NUL supplies
        // the second one that ends the list.
        ofn.lpstrFilter = "Image File(*.img)\0*.img\0All Files(*.*)\0*.*\0";
        ofn.lpstrFile = file;
        // Tells the dialog the size under test; the real array stays at 1024, so the short case
        // cannot write past it.
        ofn.nMaxFile = c.bufferSize;
        ofn.lpstrDefExt = c.defaultExt;
        ofn.Flags = c.flags;
        EXPECT_EQ(GetOpenFileName(&ofn), c.result) << c.what;
        std::string expected = c.expected[0] ? dir_ + "/" + c.expected : std::string();
        EXPECT_EQ(std::string(file), expected) << c.what;
        EXPECT_STREQ(title, c.expected) << c.what;
        if (c.result) {
            EXPECT_EQ(std::string(file + ofn.nFileOffset), c.expected) << c.what;
            // The extension offset points just behind the dot: for "fw.img" that is the name's
            // offset plus 2 plus 1. For "noext" it is the length of the whole path, where the
            // closing NUL stands.
            EXPECT_EQ(ofn.nFileExtension, strchr(c.expected, '.')
                                              ? ofn.nFileOffset + (strchr(c.expected, '.') - c.expected) + 1
                                              : expected.size())
                << c.what;
        }
    }
    auto dialogs = win_script::FileDialogs();
    // Refused and cancelled dialogs are recorded too, so there is one entry for each case.
    ASSERT_EQ(dialogs.size(), std::size(cases));
    std::vector<std::pair<std::string, std::string>> filters = {{"Image File(*.img)", "*.img"},
                                                                {"All Files(*.*)", "*.*"}};
    EXPECT_EQ(dialogs[0].filters, filters);
    EXPECT_EQ(dialogs[0].defaultExt, "img");
    EXPECT_EQ(dialogs[0].flags, static_cast<DWORD>(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY));
    // Nothing queued: cancelled.
    char file[64];
    OPENFILENAME ofn{};
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_FALSE(GetOpenFileName(nullptr));
}

TEST_F(DialogsTest, TheDialogProgramGetsAnArgumentVectorAndMessagesAreServedWhileItIsOpen) {
    win_script::Enable(false);
    // A space, a semicolon and a command substitution in the name: it has to come back unchanged,
    // and no file called pwned may appear.
    std::string chosen = MakeFile("a b;$(touch pwned).fex");
    std::string args = dir_ + "/args";
    // Records its arguments one per line, waits a little, prints the choice.
    FakeProgram("zenity", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + args +
                              "'\nsleep 0.2\nprintf '%s\\n' '" + chosen + "'\n");
    TestWindow mainT{nullptr, [](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
                         if (m == WM_USER) return static_cast<LRESULT>(w + 1);
                         return std::nullopt;
                     }};
    HWND main = Create(&mainT, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    std::atomic<BOOL> enabledDuring{TRUE};
    // Starts sending only once the owner has been disabled, which shows that the dialog is open.
    // 41 comes back as 42, and only if this thread handles sent messages while the program runs.
    auto sender = std::async(std::launch::async, [&] {
        WaitFor([&] { return !IsWindowEnabled(main); });
        enabledDuring = IsWindowEnabled(main);
        return SendMessage(main, WM_USER, 41, 0);
    });
    char file[1024] = "";
    OPENFILENAME ofn{};
    ofn.hwndOwner = main;
    ofn.lpstrFilter = "Fex File(*.fex)\0*.fex\0All File(*.*)\0*.*\0";
    // Counted from 1, so this picks the second filter, and the argument list below has that one
    // first.
    ofn.nFilterIndex = 2;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = dir_.c_str();
    ofn.lpstrDefExt = "fex";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    EXPECT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(std::string(file), chosen);
    EXPECT_EQ(sender.get(), 42);  // served while the dialog was open
    EXPECT_FALSE(enabledDuring);
    EXPECT_TRUE(IsWindowEnabled(main));
    // With no title set, "Open" is used. The start folder is passed with a slash at the end, and
    // each filter becomes one argument even though it contains spaces.
    EXPECT_EQ(Read(args),
              "--file-selection\n--title=Open\n--filename=" + dir_ +
                  "/\n--file-filter=All File(*.*) | *.*\n--file-filter=Fex File(*.fex) | *.fex\n");
    EXPECT_FALSE(access((dir_ + "/pwned").c_str(), F_OK) == 0);

    // Cancel, and a program that cannot be started.
    FakeProgram("zenity", "exit 1\n");
    file[0] = '\0';
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_STREQ(file, "");
    // The script sits in the bin folder below this one, so zenity is no longer found and the
    // dialog counts as cancelled.
    setenv("PATH", dir_.c_str(), 1);
    EXPECT_FALSE(GetOpenFileName(&ofn));
}

TEST_F(DialogsTest, DocumentsOpenThroughTheDesktopOpenerWithOneArgument) {
    EXPECT_TRUE(OpenDocument("/opt/help.chm"));
    // A name that starts with a dash is recorded as "./-rf", so the opener cannot take it for an
    // option.
    EXPECT_TRUE(OpenDocument("-rf"));
    EXPECT_FALSE(OpenDocument(""));
    EXPECT_FALSE(OpenDocument(nullptr));
    EXPECT_EQ(win_script::OpenedDocuments(), (std::vector<std::string>{"/opt/help.chm", "./-rf"}));

    win_script::Enable(false);
    std::string args = dir_ + "/opened";
    // Writes to a second file and then renames it, so the file waited for below is complete as
    // soon as it appears.
    FakeProgram("xdg-open",
                "printf '%s|' \"$#\" \"$@\" > '" + args + ".part'; mv '" + args + ".part' '" + args + "'\n");
    std::string document = MakeFile("帮助 文档;$(id).pdf");
    EXPECT_TRUE(OpenDocument(document.c_str()));
    // OpenDocument does not wait for the opener to finish, so the result is awaited.
    ASSERT_TRUE(WaitFor([&] { return access(args.c_str(), F_OK) == 0; }));
    // The argument count comes first: 1 shows that the name was not split at its space.
    EXPECT_EQ(Read(args), "1|" + document + "|");
    setenv("PATH", dir_.c_str(), 1);  // no opener at all
    EXPECT_FALSE(OpenDocument(document.c_str()));
}

}  // namespace
