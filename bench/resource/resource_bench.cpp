// Timed program: what the view library's tabs cost with large data. Prints one line per figure.
//   resource_bench [skin folder [KiB of hex data]]   (defaults: the program directory's skin folder, 5 MiB)
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/module.h"
#include "res_manager.h"
#include "set_res_text.h"
#include "vd/host_ui.h"
#include "vd/le.h"
#include "work_tabs.h"

using namespace DuiLib;
using namespace vd::resource;

namespace {

// Measures what it costs to fill, paint, scroll and clear the resource tabs with large data. main
// builds this layout into a paint manager, lets the resource manager add the workspace to it, and
// opens a hex tab and a table tab there. SetResTextWorker feeds the data to each tab and later to
// the run log, with Time around the step being measured. The order counts: the hex tab is filled
// before the first frame, and cleared only after the scrolling.
const char* kHost = R"(<Window size="1280,800"><VerticalLayout>
  <VerticalLayout name="workspaces_frame"/>
  <VerticalLayout name="SimpleLogView" height="160"><RichEdit name="runlog_view" maxchar="100000000"/></VerticalLayout>
</VerticalLayout></Window>)";

double Ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

template <typename F>
double Time(F f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return Ms(start);
}

void Discard(const char*, void*) {}

}  // namespace

int main(int argc, char** argv) {
    // Line buffering makes each figure appear as soon as it is ready, even when the output goes to
    // a pipe.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    // The benchmark sits in bench-bin beside the program directory bin.
    std::string skins = argc > 1 && *argv[1] ? argv[1] : vd_program_dir() + "/skin/";
    if (!std::filesystem::exists(skins + "hextab.xml")) skins = vd_program_dir() + "/../bin/skin/";
    skins = std::filesystem::absolute(skins).string() + "/";
    CPaintManagerUI::SetResourcePath(skins.c_str());
    CPaintManagerUI pm;
    CDialogBuilder builder;
    pm.AttachDialog(builder.Create(kHost, nullptr, nullptr, &pm));
    pm.SetClientSize(1280, 800);
    CResManager manager;
    // The manager needs the paint manager before AddRes, which builds the workspace into the
    // attached layout.
    manager.Context().SetPaintManager(&pm);
    if (manager.AddRes(kResWorkspace) != 0) {
        fprintf(stderr, "cannot build workspace.xml from %s\n", skins.c_str());
        return 1;
    }
    CResourceBase* ws = manager.GetRes(0, kResWorkspace);
    ws->AppendItem("HexTab", "hex", "Device Data", nullptr);
    ws->AppendItem("ListTab", "table", "Table", nullptr);
    // The casts are unchecked: they rely on the type names passed to AppendItem just above.
    auto* hex = static_cast<CWorkTabHex*>(ws->FindItem("hex"));
    auto* table = static_cast<CWorkTabList*>(ws->FindItem("table"));

    size_t kib = argc > 2 ? strtoul(argv[2], nullptr, 10) : 5 * 1024;
    std::vector<uint8_t> data(kib << 10);
    // i * 7 alone would repeat every 256 bytes. The second term adds 1 for each 512 bytes, so byte
    // 512 is 1 where byte 0 is 0.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    const int length = static_cast<int>(data.size());

    vd_debug_set_sink(Discard, nullptr);  // the dump's debugger lines cost nothing here
    double fill = Time([&] { SetResTextWorker(hex, data.data(), length, 0); });
    printf("hex: %d rows filled in %.1f ms (debugger output discarded)\n", hex->GetList()->GetCount(), fill);
    vd_debug_set_sink(nullptr, nullptr);
    // Sends stderr to /dev/null for the rest of the run, so the refill is charged for writing the
    // debugger lines but not for a terminal showing them. If that fails, the printed label leaves
    // out the /dev/null part.
    FILE* quiet = freopen("/dev/null", "w", stderr);
    double fillStderr = Time([&] { SetResTextWorker(hex, data.data(), length, 0); });
    printf("hex: refilled in %.1f ms (debugger output to stderr%s)\n", fillStderr,
           quiet ? " = /dev/null" : "");
    vd_debug_set_sink(Discard, nullptr);

    double firstFrame = Time([&] { pm.Render(); });
    printf("hex: first frame (layout and paint) %.1f ms\n", firstFrame);
    CListUI* list = hex->GetList();
    const int frames = 50;
    double scrolled = Time([&] {
        for (int i = 0; i < frames; ++i) {
            // Steps evenly through the range: with a range of 100000, frame 25 of 50 is at 50000
            // and the last one at 98000.
            list->SetScrollPos(SIZE{0, list->GetScrollRange().cy * i / frames});
            pm.Render();
        }
    });
    printf("hex: %.2f ms per frame scrolled through the dump (%d frames)\n", scrolled / frames, frames);
    double cleared = Time([&] { SetResTextWorker(hex, data.data(), 0, 0); });
    printf("hex: cleared in %.1f ms\n", cleared);

    std::vector<char> record(VD_LIST_TAB_RECORD_SIZE, 0);
    vd_put_le32(record.data(), 8);
    // Cells are 1024 bytes apart after an 8-byte head whose first four bytes hold their number, so
    // cell 7 fills bytes 7176 to 8199. snprintf ends each text with a zero within its cell.
    for (int c = 0; c < 8; ++c) snprintf(record.data() + 8 + c * 1024, 1024, "cell %d", c);
    const int rows = 2000;
    double tableTime = Time([&] {
        // The same record goes in each time, so the average includes any growth in cost as the
        // table gets longer.
        for (int r = 0; r < rows; ++r) SetResTextWorker(table, record.data(), VD_LIST_TAB_RECORD_SIZE, 1);
    });
    printf("table: %d records of %d bytes appended in %.1f ms (%.1f us each)\n", rows,
           VD_LIST_TAB_RECORD_SIZE, tableTime, tableTime * 1000 / rows);

    manager.AddRes(kResRunLog);
    CResourceBase* log = manager.GetRes(0, kResRunLog);
    const char* line = "2026-12-31 12:00:00 read 0x00000000 +0x10000 ok\r\n";
    // A third argument sets the number of lines.
    const int lines = argc > 3 ? atoi(argv[3]) : 300;
    double logTime = Time([&] {
        for (int i = 0; i < lines; ++i) SetResTextWorker(log, line, static_cast<int>(strlen(line)), 1);
    });
    // The final text size shows how much the log really holds after the appends.
    printf("run log: %d lines appended in %.1f ms (%.1f us each, %zu bytes at the end)\n", lines, logTime,
           logTime * 1000 / lines, log->GetText().size());
    return 0;
}
