// HostUiInterface on a kit window: the containers InitViews makes, every marshalled slot called from
// a worker thread, the relay order of the callback lists, the busy state and the resource chooser.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host_fixture.h"
#include "ui/driver.h"
#include "ui_find.h"
#include "view_library.h"
#include "work_tabs.h"

using namespace DuiLib;
using vd::resource::FindNamed;
using viewtest::HostWindow;
using viewtest::OnWorker;

namespace {

// Every custom message the host relays, with the thread it reached the callbacks on and whether
// the library's own handler (registered first) had already taken it.
struct CustomSeen {
    UINT message;
    std::thread::id thread;
    BOOL handledBefore;
};
// A local static is built on first use. It has no lock, so workers must not read it; the tests
// look at it from the UI thread after the worker's call has returned.
std::vector<CustomSeen>& CustomLog() {
    static std::vector<CustomSeen> log;  // UI thread only
    return log;
}
int RecordCustom(UINT message, WPARAM, LPARAM, BOOL* handled, void*) {
    // Notes the handled flag but leaves it as it was, so recording does not change what later
    // callbacks see.
    CustomLog().push_back({message, std::this_thread::get_id(), *handled});
    return 0;
}

// A name not used before in this process (tests may run repeatedly in one process).
std::string Fresh(const char* base) {
    // The counter goes on over all tests: "bench_ws" may become "bench_ws_1" and the next name,
    // whatever its base, ends in "_2".
    static int serial = 0;
    return std::string(base) + "_" + std::to_string(++serial);
}

// All tests share one window that lives as long as the process, so tabs, rows and callbacks of
// earlier tests are still there. Tests therefore use new names, compare indexes with a lower bound
// and register each callback once. `host` must stay declared before `ui`, which is initialised
// from it.
struct HostUiTest : ::testing::Test {
    HostWindow& host = HostWindow::Get();
    const HostUiInterface* ui = host.Ui();
    void SetUp() override {
        // Without this flag each test would register the recorder again, and one message would be
        // logged several times. Since the window is made before SetUp, the library's own handler
        // is already in the list when the recorder joins it.
        static bool registered = false;
        if (!registered) ui->RegisterCustomMessageCallback(RecordCustom, nullptr);
        registered = true;
        CustomLog().clear();
    }
    CControlUI* Workspace() { return ui->FindRes(4, nullptr, "default_workspace"); }
    // Judges the first logged entry of that message: it must have arrived on the calling thread,
    // which is the UI thread, and already be marked as handled.
    bool SeenOnUiThread(UINT message) {
        for (const CustomSeen& s : CustomLog())
            if (s.message == message) return s.thread == std::this_thread::get_id() && s.handledBefore;
        return false;
    }
};

TEST_F(HostUiTest, InitViewsMakesTheDefaultContainersFoundByTypeAndName) {
    EXPECT_EQ(ui->GetPaintManager(), host.Pm());
    CControlUI* ws = ui->FindRes(4, nullptr, "DEFAULT_WORKSPACE");
    ASSERT_NE(ws, nullptr);
    EXPECT_STREQ(ws->GetClass(), "VardoResource");
    auto* hex = dynamic_cast<vd::resource::CWorkTabHex*>(ui->FindRes(4, ws, "default_hex_tab"));
    ASSERT_NE(hex, nullptr);
    // The tab's button in the strip has the same name as the tab, so a search from the workspace's
    // layout finds the button, whose text is the shown title.
    CControlUI* option =
        FindNamed(static_cast<vd::resource::CResourceBase*>(ws)->GetLayout(), "default_hex_tab");
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->GetText(), "Device Data");
    EXPECT_NE(ui->FindRes(64, nullptr, "any name"), nullptr);
    EXPECT_EQ(ui->FindRes(64, nullptr, nullptr), ui->FindRes(64, nullptr, "default_logview"));
    CControlUI* property = ui->FindRes(16, nullptr, nullptr);
    ASSERT_NE(property, nullptr);
    // With 0 the property layout is answered as it stands; the worker test below passes 1, which
    // also empties it.
    EXPECT_EQ(static_cast<CControlUI*>(ui->GetPropertyLayout(0)), host.Pm()->FindControl("property_root"));
    EXPECT_EQ(ui->FindLayout(4, nullptr, "default_workspace")->GetParent(),
              host.Pm()->FindControl("workspaces_frame"));
    // The type is matched as a whole value and not bit by bit: 5 is 4 + 1 and 65 is 64 + 1, yet
    // neither finds the workspace or the log.
    for (int type : {0, 3, 5, 65, 128})
        EXPECT_EQ(ui->FindRes(type, nullptr, "default_workspace"), nullptr) << type;
    int (*reserved[])() = {ui->ReservedSlot7, ui->ReservedSlot8, ui->ReservedSlot9, ui->ReservedSlot10};
    for (auto slot : reserved) EXPECT_EQ(slot(), -2);
}

// Runs each slot through OnWorker, which keeps this thread serving messages while the worker waits
// for its answer. A plain call followed by a join would block both threads for good.
// SeenOnUiThread then confirms that the work itself was done on this side.
TEST_F(HostUiTest, EveryMarshalledSlotWorksFromAWorkerThread) {
    std::string wsName = Fresh("bench_ws"), upper = wsName, pageName = Fresh("worker_page");
    for (char& c : upper) c = static_cast<char>(toupper(c));
    int wsIndex = OnWorker([&] { return ui->AddWorkspace(wsName.c_str()); });
    // Position 0 belongs to the default workspace, and earlier runs may have added more, so only
    // the lower bound is certain.
    EXPECT_GE(wsIndex, 1);
    EXPECT_TRUE(SeenOnUiThread(UM_RES_ADD_WORKSPACE));
    // Tab positions start at 0 in each new workspace, and the workspace is found by its upper-case
    // name as well.
    EXPECT_EQ(
        OnWorker([&] { return ui->AppendTab(upper.c_str(), "ListTab", "results", "Results", nullptr); }), 0);
    EXPECT_EQ(OnWorker([&] { return ui->AppendTab(wsName.c_str(), "ExecuteTab", "shell", "Shell", ""); }), 1);
    EXPECT_EQ(OnWorker([&] { return ui->AppendTab("no_such_ws", "TextTab", "t", "T", nullptr); }), -1);
    CControlUI* ws = OnWorker([&] { return ui->FindRes(4, nullptr, wsName.c_str()); });
    ASSERT_NE(ws, nullptr);
    CControlUI* shell = OnWorker([&] { return ui->FindRes(4, ws, "SHELL"); });
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(OnWorker([&] { return ui->FindRes(4, ws, "absent"); }), nullptr);

    // SetResText answers -2 for text it has taken, and -1 for a refused call. The second write
    // passes 1 as the fourth argument and so adds to the first: 9 + 7 characters make the 16 read
    // back.
    EXPECT_EQ(OnWorker([&] { return ui->SetResText(shell, "fel: ok; ", 9, 0, 0); }), -2);
    EXPECT_EQ(OnWorker([&] { return ui->SetResText(shell, "fes: ok", 7, 1, 0); }), -2);
    char buffer[260];
    EXPECT_EQ(OnWorker([&] { return ui->GetResText(shell, buffer, sizeof buffer); }), 16);
    EXPECT_STREQ(buffer, "fel: ok; fes: ok");
    EXPECT_TRUE(SeenOnUiThread(UM_RES_GET_TEXT));
    // A text that does not fit is cut, NUL-terminated, and its whole length answered.
    char small[5];
    // Five bytes hold "fel:" and the terminator. The answer is still 16, so a caller can tell that
    // the text was cut and that 17 bytes would hold it.
    EXPECT_EQ(OnWorker([&] { return ui->GetResText(shell, small, sizeof small); }), 16);
    EXPECT_STREQ(small, "fel:");

    int resIndex =
        OnWorker([&] { return ui->AppendRousorceTab(0, pageName.c_str(), "Worker page", nullptr); });
    EXPECT_GE(resIndex, 0);
    CControlUI* page = OnWorker([&] { return ui->FindLayout(8, nullptr, pageName.c_str()); });
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(SeenOnUiThread(UM_RES_FIND_LAYOUT));
    // FindRes answers the tab object and FindLayout the page inside it, so the two agree only
    // after GetLayout.
    EXPECT_EQ(
        page,
        static_cast<vd::resource::CResourceBase*>(ui->FindRes(8, nullptr, pageName.c_str()))->GetLayout());

    CContainerUI* layout = OnWorker([&] { return ui->GetPropertyLayout(1); });
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->GetCount(), 0);
    // Row indexes keep counting over the life of the process, so the first one is not known
    // beforehand. The later rows are checked against it: first + 1 next, and first + 2 even after
    // the layout was emptied in between.
    int first = OnWorker([&] { return ui->AppendPropertyItem("dram_clk", "DRAM clock", "672", nullptr); });
    EXPECT_GE(first, 0);
    EXPECT_EQ(OnWorker([&] { return ui->AppendPropertyItem(nullptr, nullptr, nullptr, nullptr); }),
              first + 1);
    CControlUI* value = OnWorker([&] { return ui->FindRes(16, nullptr, "dram_clk"); });
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(OnWorker([&] { return ui->GetResText(value, buffer, sizeof buffer); }), 3);
    EXPECT_STREQ(buffer, "672");
    EXPECT_EQ(layout->GetCount(), 2);
    OnWorker([&] { return ui->GetPropertyLayout(1); });
    EXPECT_EQ(layout->GetCount(), 0);
    EXPECT_EQ(OnWorker([&] { return ui->AppendPropertyItem("x", "X", "1", nullptr); }), first + 2);

    // These messages were all sent by the calls above; the log was last emptied in SetUp, so it
    // still holds them.
    for (UINT m : {UM_RES_APPEND_TAB, UM_RES_FIND_RES, UM_RES_SET_TEXT, UM_RES_APPEND_RESOURCE_TAB,
                   UM_RES_APPEND_PROPERTY_ITEM, UM_RES_GET_PROPERTY_LAYOUT})
        EXPECT_TRUE(SeenOnUiThread(m)) << m;
}

// Writes raw bytes instead of text: the length argument gives the 40 bytes, and the list shows
// them in two rows.
TEST_F(HostUiTest, WorkerShowsBytesInTheDefaultHexTab) {
    CControlUI* ws = Workspace();
    auto* hex = dynamic_cast<vd::resource::CWorkTabHex*>(ui->FindRes(4, ws, "default_hex_tab"));
    ASSERT_TRUE(hex && hex->GetList());
    std::vector<uint8_t> bytes(40, 0x41);
    EXPECT_EQ(OnWorker([&] { return ui->SetResText(hex, bytes.data(), 40, 0, 0); }), -2);
    EXPECT_EQ(hex->GetList()->GetCount(), 2);
    // It came to the front of its workspace.
    auto* pages = dynamic_cast<CTabLayoutUI*>(
        FindNamed(static_cast<vd::resource::CResourceBase*>(ws)->GetLayout(), "workspace_tab_page"));
    ASSERT_NE(pages, nullptr);
    // Compares the page in front with the tab's layout instead of a fixed index, since other tests
    // add tabs to the same workspace.
    EXPECT_EQ(pages->GetItemAt(pages->GetCurSel()), hex->GetLayout());
}

// Four workers append a three-character mark 25 times each to the same tab. Every call must be
// carried out whole, or marks would be lost or torn apart.
TEST_F(HostUiTest, ConcurrentWorkersAreServedOneCallAtATime) {
    std::string name = Fresh("concurrent");
    ASSERT_GE(ui->AppendTab("default_workspace", "TextTab", name.c_str(), "Concurrent", nullptr), 0);
    CControlUI* tab = ui->FindRes(4, Workspace(), name.c_str());
    ASSERT_NE(tab, nullptr);
    const int workers = 4, each = 25;
    // Workers report through this counter because the UI thread cannot simply join them: each of
    // their calls waits until this thread has served it.
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w)
        threads.emplace_back([&, w] {
            char line[8];
            snprintf(line, sizeof line, "[%d]", w);
            for (int i = 0; i < each; ++i) ui->SetResText(tab, line, 3, 1, 0);
            ++finished;
        });
    bool done = PumpMessagesUntil([&] { return finished.load() == workers; }, 10000);
    // After a timeout a join could wait forever, and destroying a thread that is still joinable
    // ends the process, so the threads are detached and the test then fails.
    for (auto& t : threads) done ? t.join() : t.detach();
    ASSERT_TRUE(done);
    std::string text = tab->GetText();
    // 4 x 25 x 3 gives 300 characters. The total alone would not show mixed-up writes, so the loop
    // below also counts 25 intact marks per worker.
    EXPECT_EQ(text.size(), static_cast<size_t>(workers * each * 3));
    for (int w = 0; w < workers; ++w) {
        std::string mark = "[" + std::to_string(w) + "]";
        size_t count = 0;
        for (size_t p = text.find(mark); p != std::string::npos; p = text.find(mark, p + 1)) ++count;
        EXPECT_EQ(count, static_cast<size_t>(each)) << mark;
    }
}

// Every call here has one unusable argument beside valid ones, so the -1 can be put down to that
// argument. The run log serves as the valid target.
TEST_F(HostUiTest, NullArgumentsAndUnusableRecordsAnswerFailure) {
    char buffer[8];
    CControlUI* log = ui->FindRes(64, nullptr, nullptr);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(ui->AppendTab(nullptr, "TextTab", "t", "T", nullptr), -1);
    EXPECT_EQ(ui->AppendTab("default_workspace", "TextTab", nullptr, "T", nullptr), -1);
    EXPECT_EQ(ui->AddWorkspace(nullptr), -1);
    EXPECT_EQ(ui->SetResText(nullptr, "x", 1, 0, 0), -1);
    EXPECT_EQ(ui->SetResText(log, nullptr, 4, 0, 0), -1);
    EXPECT_EQ(ui->SetResText(log, "x", -1, 0, 0), -1);
    EXPECT_EQ(ui->AppendRousorceTab(0, nullptr, "x", nullptr), -1);
    EXPECT_EQ(ui->GetResText(nullptr, buffer, sizeof buffer), -1);
    EXPECT_EQ(ui->GetResText(log, nullptr, 8), -1);
    EXPECT_EQ(ui->GetResText(log, buffer, 0), -1);
    // A marshalled message without its record is left unhandled: the sender's word stays -1.
    for (UINT m = UM_RES_APPEND_TAB; m <= UM_RES_APPEND_PROPERTY_ITEM; ++m) {
        intptr_t result = -1;
        SendMessage(host.GetHWND(), m, 0, reinterpret_cast<LPARAM>(&result));
        EXPECT_EQ(result, -1) << m;
    }
    EXPECT_EQ(ui->AppendTab("default_workspace", "NoSuchTab", "t", "T", nullptr), -1);
}

// Notify and message callbacks, each recording its position and the user value it was given.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}
// The user value is a C string here and ends up in the record, as in "A:first:a-user", which
// proves that each callback gets back the pointer it was registered with.
int NotifyA(TNotifyUI* n, void* user) {
    Calls().push_back(std::string("A:") + n->sType + ":" + static_cast<const char*>(user));
    return 1;  // a non-zero answer stops nothing
}
int NotifyB(TNotifyUI* n, void*) {
    Calls().push_back(std::string("B:") + n->sType);
    return 0;
}
int NotifyLate(TNotifyUI*, void*) {
    Calls().push_back("late");
    return 0;
}
// Registers another callback while the list is being walked. The table comes in through the user
// pointer, as a plain function has no other access to it.
int NotifyRegistersLate(TNotifyUI* n, void* user) {
    Calls().push_back(std::string("C:") + n->sType);
    // The flag outlives the test, so a repeated run does not add a second "late" entry and the
    // expected list stays the same.
    static bool once = false;  // registered during the first walk only
    if (!once && strcmp(n->sType.c_str(), "first") == 0) {
        static_cast<const HostUiInterface*>(user)->RegisterNotifyCallback(NotifyLate, nullptr);
        once = true;
    }
    return 0;
}
int MessageA(UINT m, WPARAM w, LPARAM, BOOL*, void*) {
    // The window relays every message it gets, so only the test's own number is recorded; others
    // would turn up in the list at random.
    if (m == 0x7F01) Calls().push_back("mA:" + std::to_string(w));
    return 1;
}
int MessageB(UINT m, WPARAM w, LPARAM, BOOL* handled, void*) {
    if (m == 0x7F01) Calls().push_back("mB:" + std::to_string(w) + ":" + std::to_string(*handled));
    return 0;
}

TEST_F(HostUiTest, CallbacksAreRelayedInRegistrationOrder) {
    static bool registered = false;
    // Static, because the registered pointer is used again whenever a later test sends a
    // notification.
    static char tag[] = "a-user";
    if (!registered) {
        ui->RegisterNotifyCallback(NotifyA, tag);
        ui->RegisterNotifyCallback(nullptr, nullptr);  // skipped
        ui->RegisterNotifyCallback(NotifyB, nullptr);
        ui->RegisterNotifyCallback(NotifyRegistersLate, const_cast<HostUiInterface*>(ui));
        ui->RegisterMessageCallback(MessageA, nullptr);
        ui->RegisterMessageCallback(MessageB, nullptr);
        registered = true;
    }
    Calls().clear();
    TNotifyUI first;
    first.sType = "first";
    EXPECT_EQ(ui->ForwardNotify(&first), 0);
    // "late" stands in the result of the same walk that registered it, so the walk also reaches
    // entries added on the way. The NULL callback leaves no trace, and the 1 answered by NotifyA
    // does not keep NotifyB from running.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"A:first:a-user", "B:first", "C:first", "late"}));
    // The window relays its own messages before it handles them itself.
    Calls().clear();
    SendMessage(host.GetHWND(), 0x7F01, 7, 0);
    // The last 0 is the handled flag as the second callback sees it: the 1 that MessageA returns
    // does not set it.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"mA:7", "mB:7:0"}));
    // A notification of one of the window's controls reaches the callbacks through the window.
    Calls().clear();
    host.Pm()->SendNotify(host.Pm()->FindControl("main_device_status"), "custom");
    // Only the first two entries are compared, because the callbacks registered after them add
    // their own.
    ASSERT_GE(Calls().size(), 3u);
    EXPECT_EQ(Calls()[0], "A:custom:a-user");
    EXPECT_EQ(Calls()[1], "B:custom");
}

// A plug-in's notify callback runs on the UI thread and may call the marshalled slots there.
int WriteLogOnNotify(TNotifyUI* n, void* user) {
    // The callback stays registered for the rest of the process, so it must ignore every other
    // notification.
    if (n->sType != "write_log") return 0;
    auto* ui = static_cast<const HostUiInterface*>(user);
    Calls().push_back(
        std::to_string(ui->SetResText(ui->FindRes(64, nullptr, nullptr), "from a callback", 15, 0, 0)));
    return 0;
}

// Here the marshalled calls start on the very thread that serves them. They must finish without
// waiting for another turn of the message loop, which cannot come while the callback is still
// running.
TEST_F(HostUiTest, MarshalledSlotsWorkFromACallbackOnTheUiThread) {
    static bool registered = false;
    if (!registered) ui->RegisterNotifyCallback(WriteLogOnNotify, const_cast<HostUiInterface*>(ui));
    registered = true;
    Calls().clear();
    TNotifyUI n;
    n.sType = "write_log";
    ui->ForwardNotify(&n);
    // Callbacks of other tests may be registered too and write to the same list, so the answer is
    // counted instead of comparing the whole list.
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "-2"), 1);
    char text[32];
    EXPECT_EQ(ui->GetResText(ui->FindRes(64, nullptr, nullptr), text, sizeof text), 15);
    EXPECT_STREQ(text, "from a callback");
}

// The busy message is sent with a count or flag in its first parameter. 5 disables the chooser
// just as 1 does, and 0 enables it again, also when it follows 5 directly.
TEST_F(HostUiTest, BusyStateDisablesTheResourceChooserAndStaysVisibleToOthers) {
    CControlUI* chooser = nullptr;
    auto* pane = vd::resource::Library().Manager().GetRes(0, vd::resource::kResResource);
    ASSERT_NE(pane, nullptr);
    chooser = FindNamed(pane->GetLayout(), "workspace_tab_option");
    ASSERT_NE(chooser, nullptr);
    static const char name[] = "FuncExecute";
    struct Step {
        WPARAM busy;
        bool enabled;
    } steps[] = {{1, false}, {0, true}, {5, false}, {0, true}};
    for (const Step& s : steps) {
        CustomLog().clear();
        // SendMessage returns to the worker only after the window has dealt with the message, so
        // the chooser's state can be checked right after OnWorker.
        OnWorker([&] {
            return SendMessage(host.GetHWND(), UM_BUSY_STATE, s.busy, reinterpret_cast<LPARAM>(name));
        });
        EXPECT_EQ(chooser->IsEnabled(), s.enabled) << s.busy;
        ASSERT_EQ(CustomLog().size(), 1u);
        EXPECT_EQ(CustomLog()[0].message, static_cast<UINT>(UM_BUSY_STATE));
        EXPECT_FALSE(CustomLog()[0].handledBefore);  // the library leaves the message to the others
    }
}

std::vector<std::pair<std::string, std::string>>& Picks() {
    static std::vector<std::pair<std::string, std::string>> picks;
    return picks;
}
int RecordPick(TNotifyUI* n, void*) {
    if (n->sType == VD_NOTIFY_RES_SELECT_CHANGED)
        Picks().emplace_back(reinterpret_cast<const char*>(n->wParam),
                             n->pSender ? n->pSender->GetName() : "");
    return 0;
}

// Tab B is added after A, and a new entry is selected as it is added, so picking A afterwards is a
// real change of the selection.
TEST_F(HostUiTest, PickingAResourceTabShowsItsPageAndTellsThePlugIns) {
    static bool registered = false;
    if (!registered) ui->RegisterNotifyCallback(RecordPick, nullptr);
    registered = true;
    std::string nameA = Fresh("PickA"), nameB = Fresh("PickB");
    ASSERT_GE(ui->AppendRousorceTab(0, nameA.c_str(), "Pick A", nullptr), 0);
    ASSERT_GE(ui->AppendRousorceTab(0, nameB.c_str(), "Pick B", nullptr), 0);
    auto* pane = static_cast<vd::resource::CResTabHolder*>(
        vd::resource::Library().Manager().GetRes(0, vd::resource::kResResource));
    auto* chooser = dynamic_cast<CComboUI*>(FindNamed(pane->GetLayout(), "workspace_tab_option"));
    auto* pages = dynamic_cast<CTabLayoutUI*>(FindNamed(pane->GetLayout(), "workspace_tab_page"));
    ASSERT_TRUE(chooser && pages);
    auto* pickA = static_cast<vd::resource::CResourceBase*>(ui->FindRes(8, nullptr, nameA.c_str()));
    ASSERT_NE(pickA, nullptr);
    Picks().clear();
    int indexA = -1;
    // The pane is shared with other tests, so A's place in the chooser is searched by name instead
    // of assumed.
    for (int i = 0; i < chooser->GetCount(); ++i)
        if (chooser->GetItemAt(i)->GetName() == nameA) indexA = i;
    ASSERT_GE(indexA, 0);
    chooser->SelectItem(indexA, false, true);
    EXPECT_EQ(pages->GetItemAt(pages->GetCurSel()), pickA->GetLayout());
    // Once per resource tab of the pane, each time naming the picked one.
    ASSERT_EQ(Picks().size(), pane->TabCount());
    for (const auto& p : Picks()) EXPECT_EQ(p.first, nameA);
}

TEST_F(HostUiTest, WindowRendersWithItsViews) {
    // Sets the size again, so the picture does not depend on what earlier tests did to the window.
    host.Pm()->SetClientSize(1280, 800);
    EXPECT_TRUE(host.Pm()->Render());
    // The picture is saved only when the variable names a file; otherwise the test ends with the
    // render check.
    if (const char* out = getenv("VD_VIEWS_SCREENSHOT")) {
        EXPECT_TRUE(host.Pm()->SaveToPng(out));
    }
}

}  // namespace
