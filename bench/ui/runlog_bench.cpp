// The run log's append cost as it grows: 10,000 lines appended one at a time, the way the view
// library sets the text again with a line more, the way a caller replaces the selection at the
// end, and that with a paint of the window after each line. Goal: an append at 10,000 lines costs
// about what it costs at 10.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "ui/kit.h"

using namespace DuiLib;

namespace {

constexpr int kLines = 10000;

struct RunLogWindow {
    CPaintManagerUI pm;
    CRichEditUI* log = nullptr;
    RunLogWindow() {
        CDialogBuilder builder;
        pm.AttachDialog(builder.Create(R"(<VerticalLayout><RichEdit name="runlog_view" readonly="true"
            vscrollbar="true" maxchar="10000000" multiline="true" wordwrap="true"/></VerticalLayout>)",
                                       nullptr, nullptr, &pm));
        pm.SetClientSize(900, 300);
        pm.UpdateLayout();
        log = static_cast<CRichEditUI*>(pm.FindControl("runlog_view")->GetInterface("RichEdit"));
    }
};

std::string LogLine(int i) {
    char buf[128];
    snprintf(buf, sizeof buf, "[12:%02d:%02d.%03d] step %d: wrote 4096 bytes at 0x%08x\n", i / 3600 % 60,
             i / 60 % 60, i % 1000, i, i * 4096);
    return buf;
}

// Appends kLines lines with `append`, timing each; reports the total and the mean of the ten
// appends that end at 10, 1,000 and 10,000 lines.
void RunAppends(benchmark::State& state,
                const std::function<void(RunLogWindow&, const std::string&)>& append) {
    for (auto _ : state) {
        state.PauseTiming();
        RunLogWindow w;
        std::vector<double> us(kLines);
        state.ResumeTiming();
        for (int i = 0; i < kLines; ++i) {
            std::string line = LogLine(i);
            auto t0 = std::chrono::steady_clock::now();
            append(w, line);
            us[i] = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        }
        state.PauseTiming();
        if (w.log->GetTextLength() < kLines) state.SkipWithError("the lines were not all appended");
        double total = 0;
        for (double v : us) total += v;
        auto meanEndingAt = [&](int n) {
            double sum = 0;
            for (int i = n - 10; i < n; ++i) sum += us[i];
            return sum / 10;
        };
        state.counters["total_ms"] = total / 1000;
        state.counters["us_at_10"] = meanEndingAt(10);
        state.counters["us_at_1000"] = meanEndingAt(1000);
        state.counters["us_at_10000"] = meanEndingAt(10000);
        state.ResumeTiming();
    }
}

// As the view library does it: the whole text again with the line added, then to the end.
void BM_RunLogSetTextAppend(benchmark::State& state) {
    RunAppends(state, [](RunLogWindow& w, const std::string& line) {
        std::string text = w.log->GetText();
        text += line;
        w.log->SetText(text.c_str());
        w.log->SetScrollPos(SIZE{0, w.log->GetScrollRange().cy});
    });
}
BENCHMARK(BM_RunLogSetTextAppend)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RunLogReplaceSelAtEnd(benchmark::State& state) {
    RunAppends(state, [](RunLogWindow& w, const std::string& line) {
        w.log->SetSel(-1, -1);
        w.log->ReplaceSel(line.c_str());
    });
}
BENCHMARK(BM_RunLogReplaceSelAtEnd)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RunLogReplaceSelAtEndAndPaint(benchmark::State& state) {
    RunAppends(state, [](RunLogWindow& w, const std::string& line) {
        w.log->SetSel(-1, -1);
        w.log->ReplaceSel(line.c_str());
        w.pm.Render();
    });
}
BENCHMARK(BM_RunLogReplaceSelAtEndAndPaint)->Unit(benchmark::kMillisecond)->Iterations(1);

// A text tab given a whole output at once: 10,000 lines set in one call, then shown from the top.
void BM_SetTenThousandLinesAtOnce(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < kLines; ++i) text += LogLine(i);
    for (auto _ : state) {
        state.PauseTiming();
        RunLogWindow w;
        state.ResumeTiming();
        w.log->SetText(text.c_str());
        w.log->SetSel(0, 0);
        w.pm.Render();
    }
}
BENCHMARK(BM_SetTenThousandLinesAtOnce)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
