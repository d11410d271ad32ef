// Benchmarks of the kit. Goals: a skin of 1,000 controls built and laid out, and a list filled
// with 163,840 rows of 34 cells (a 5 MiB hex dump), each well under a second.
#include <benchmark/benchmark.h>

#include <string>

#include "ui/kit.h"

using namespace DuiLib;

namespace {

// 1,000 controls: 100 rows of a horizontal layout holding nine mixed controls.
std::string ThousandControlSkin() {
    std::string xml = "<Window size=\"1280,800\"><VerticalLayout name=\"root\" vscrollbar=\"true\">";
    int n = 1;
    for (int row = 0; row < 100; ++row) {
        xml += "<HorizontalLayout height=\"26\" childpadding=\"2\">";
        ++n;
        const char* kinds[] = {"Label", "Button", "Edit", "Option", "CheckBox",
                               "Label", "Combo",  "Text", "Control"};
        for (const char* k : kinds) {
            std::string id = std::to_string(n++);
            xml += std::string("<") + k + " name=\"c" + id + "\" text=\"控件 " + id + "\" width=\"120\"/>";
        }
        xml += "</HorizontalLayout>";
    }
    xml += "</VerticalLayout></Window>";
    return xml;
}

void BM_BuildAndLayout1000Controls(benchmark::State& state) {
    std::string xml = ThousandControlSkin();
    for (auto _ : state) {
        CPaintManagerUI pm;
        CDialogBuilder builder;
        CControlUI* root = builder.Create(xml.c_str(), nullptr, nullptr, &pm);
        pm.AttachDialog(root);
        pm.UpdateLayout();
        if (!pm.FindControl("c1000") || pm.FindControl("c1001"))
            state.SkipWithError("the skin is not 1,000 controls");
        state.PauseTiming();  // tearing the tree down is not part of the goal
        pm.AttachDialog(nullptr);
        delete root;
        state.ResumeTiming();
    }
    state.counters["controls"] = 1000;
}
BENCHMARK(BM_BuildAndLayout1000Controls)->Unit(benchmark::kMillisecond)->Iterations(5);

constexpr int kRows = 163840;
constexpr int kCells = 34;

CListUI* MakeHexList(CPaintManagerUI& pm) {
    CDialogBuilder builder;
    CControlUI* root =
        builder.Create("<VerticalLayout><List name=\"hex\"/></VerticalLayout>", nullptr, nullptr, &pm);
    pm.AttachDialog(root);
    pm.SetClientSize(1280, 800);
    auto* list = static_cast<CListUI*>(pm.FindControl("hex")->GetInterface("List"));
    for (int c = 0; c < kCells; ++c) {
        auto* h = new CListHeaderItemUI;
        h->SetFixedWidth(c == 0 ? 90 : c == kCells - 1 ? 260 : 26);
        list->GetHeader()->Add(h);
    }
    return list;
}

// One row as the hex dump shows it: offset, 32 byte cells, the bytes as characters.
void FillRow(CListTextElementUI* row, uint32_t offset, const unsigned char* bytes) {
    static const char hex[] = "0123456789ABCDEF";
    char buf[16];
    snprintf(buf, sizeof buf, "0x%08x", offset);
    row->SetText(0, buf);
    char chars[33];
    for (int i = 0; i < 32; ++i) {
        char cell[3] = {hex[bytes[i] >> 4], hex[bytes[i] & 15], 0};
        row->SetText(1 + i, cell);
        chars[i] = bytes[i] >= 0x20 && bytes[i] <= 0x7E ? static_cast<char>(bytes[i]) : '.';
    }
    chars[32] = 0;
    row->SetText(33, chars);
}

void BM_FillHexList163840Rows(benchmark::State& state) {
    unsigned char data[32];
    for (int i = 0; i < 32; ++i) data[i] = static_cast<unsigned char>(i * 7 + 0x20);
    for (auto _ : state) {
        state.PauseTiming();
        auto* pm = new CPaintManagerUI;
        CListUI* list = MakeHexList(*pm);
        state.ResumeTiming();
        for (int r = 0; r < kRows; ++r) {
            auto* row = new CListTextElementUI;
            list->Add(row);
            FillRow(row, static_cast<uint32_t>(r) * 32, data);
        }
        list->SelectItem(0, false, true);
        pm->UpdateLayout();
        benchmark::DoNotOptimize(list->GetCount());
        state.PauseTiming();
        delete pm;
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_FillHexList163840Rows)->Unit(benchmark::kMillisecond)->Iterations(3);

// Scrolling the full dump: one step of the scroll position and a paint of the whole window.
void BM_ScrollAndPaintHexList(benchmark::State& state) {
    CPaintManagerUI pm;
    CListUI* list = MakeHexList(pm);
    unsigned char data[32] = {0x41, 0x7F, 0xC8};
    for (int r = 0; r < kRows; ++r) {
        auto* row = new CListTextElementUI;
        list->Add(row);
        FillRow(row, static_cast<uint32_t>(r) * 32, data);
    }
    pm.Render();
    int pos = 0;
    for (auto _ : state) {
        pos = (pos + 20 * 37) % std::max(1, static_cast<int>(list->GetScrollRange().cy));
        list->SetScrollPos(SIZE{0, pos});
        pm.Render();
    }
}
BENCHMARK(BM_ScrollAndPaintHexList)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
