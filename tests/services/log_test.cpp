#include <stdlib.h>

#include <gtest/gtest.h>

#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../platform/scratch_dir.h"
#include "../platform/test_env.h"
#include "platform/debug_output.h"
#include "service_module.h"
#include "vd/log.h"

namespace {

class LogModuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("VD_LOG_FILE", log_path.c_str(), 1);
        ASSERT_TRUE(module.loaded()) << vd_module_error();
        auto get = module.symbol<LogGetInterfaceFn>("GetInterface");
        ASSERT_NE(get, nullptr);
        log = get(nullptr);
        ASSERT_NE(log, nullptr);
    }
    std::vector<std::string> file_lines() const {
        std::vector<std::string> lines;
        std::istringstream in(ScratchDir::read(log_path));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    ScratchDir dir;
    std::string log_path = dir.file("state/vardo/vardo.log");  // folders made by the module
    SavedEnvironment saved{"VD_LOG_FILE"};
    DebugCapture captured;
    ServiceModule module{"Gimlet.dll"};
    const LogInterface* log = nullptr;
};

TEST_F(LogModuleTest, OneLineWithComponentTagSourceAndMessage) {
    const LogInterface* var = log;
    ASSERT_EQ(var->InitLog(&var, "vardocommand", nullptr), 0);
    const LogInterface* other = log;
    other->InitLog(&other, nullptr, "vardodebug");  // the name in the other position
    errno = 2;
    VD_LOG(var, VD_LOG_ERROR, "VardoCommand", "GetDeviceStatus", "failed to connect, dev path=%s",
           "sim:dev0");
    VD_LOG(other, VD_LOG_INFO, "VardoDebug", "CVardoMainWnd::InitWindow", "multi\nline\r\n");
    std::vector<std::string> lines = file_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} vardocommand E\(2\) )"
                             R"(VardoCommand:\d+ GetDeviceStatus failed to connect, dev path=sim:dev0)")))
        << lines[0];
    EXPECT_NE(lines[1].find(" vardodebug INFO VardoDebug:"), std::string::npos) << lines[1];
    EXPECT_TRUE(lines[1].size() > 10 && lines[1].compare(lines[1].size() - 10, 10, "multi line") == 0)
        << lines[1];
    std::vector<std::string> shown = captured.texts();
    ASSERT_EQ(shown.size(), 2u);  // the debugger output gets the same lines
    EXPECT_EQ(shown[0], lines[0] + "\n");
}

TEST_F(LogModuleTest, LinesStayWholeWhenSeveralThreadsLog) {
    const int kThreads = 8, kLines = 250;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const LogInterface* var = log;
            std::string name = "worker" + std::to_string(t);
            var->InitLog(&var, name.c_str(), nullptr);
            std::string payload(300, char('a' + t));
            for (int i = 0; i < kLines; ++i)
                VD_LOG(var, VD_LOG_INFO, "log_test", "worker", "%d %d %s", t, i, payload.c_str());
        });
    for (std::thread& th : threads) th.join();
    std::vector<std::string> lines = file_lines();
    ASSERT_EQ(lines.size(), size_t(kThreads * kLines));
    std::vector<int> next(kThreads, 0);
    std::regex shape(R"(.* worker(\d) INFO log_test:\d+ worker (\d) (\d+) ([a-h])+)");
    for (const std::string& line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << line.substr(0, 120);
        int t = std::stoi(m[1]);
        ASSERT_EQ(std::stoi(m[2]), t);
        EXPECT_EQ(std::stoi(m[3]), next[size_t(t)]++);  // each thread's lines in its order
        EXPECT_EQ(line.substr(line.size() - 300), std::string(300, char('a' + t)));
    }
}

TEST_F(LogModuleTest, UnwritableLogFileStillReachesTheDebuggerOutput) {
    setenv("VD_LOG_FILE", dir.path().c_str(), 1);  // a folder, not a file
    const LogInterface* var = log;
    VD_LOG(var, VD_LOG_FATAL, "x", "f", "still shown");
    std::vector<std::string> shown = captured.texts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(" F("), std::string::npos) << shown[0];
}

}  // namespace
