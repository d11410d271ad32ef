// Timings of the platform calls that run often: INI reads and writes (each re-reads the file), code
// page conversions and the process starter. A plain timed program, not a test.
#include <stdio.h>

#include <chrono>
#include <fstream>
#include <string>

#include "platform/codepage.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "scratch_dir.h"

namespace {
using Clock = std::chrono::steady_clock;

double micros_since(Clock::time_point start, int count) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / count;
}
}  // namespace

int main() {
    ScratchDir dir;
    std::string ini;
    ini += "[global]\n";
    for (int i = 0; i < 200; ++i)
        ini += "key" + std::to_string(i) + "=value number " + std::to_string(i) + "\n";
    std::string path = dir.write("bench.ini", ini);

    char out[256];
    auto start = Clock::now();
    const int reads = 20000;
    for (int i = 0; i < reads; ++i) vd_ini_get_string("global", "key199", "", out, sizeof out, path.c_str());
    printf("INI read, last key of 200 lines: %.1f us/call\n", micros_since(start, reads));

    start = Clock::now();
    const int writes = 1000;
    for (int i = 0; i < writes; ++i)
        vd_ini_write_string("global", "key100", std::to_string(i).c_str(), path.c_str());
    printf("INI write, 200 lines (fsync and rename): %.1f us/call\n", micros_since(start, writes));

    std::string text;
    for (int i = 0; i < 100000; ++i) text += "\xE5\x89\xA9\xE4\xBD\x99 ab ";
    start = Clock::now();
    std::string gbk = vd_recode(VD_CP_UTF8, 936, text);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    printf("UTF-8 to CP936, %zu bytes: %.1f MB/s\n", text.size(), double(text.size()) / seconds / 1e6);

    start = Clock::now();
    const int shorts = 20000;
    for (int i = 0; i < shorts; ++i) vd_to_wide(VD_CP_UTF8, "short text \xE5\x89\xA9");
    printf("short text to UTF-16: %.2f us/call\n", micros_since(start, shorts));

    VdProcessOptions options;
    options.argv = {"/bin/true"};
    start = Clock::now();
    const int runs = 200;
    for (int i = 0; i < runs; ++i) vd_process_run(options);
    printf("process start and wait, /bin/true: %.0f us/call\n", micros_since(start, runs));
    return 0;
}
