// The statistics module against a loopback listener standing in for the tool server.
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <string>

#include "loopback.h"
#include "platform/module.h"
#include "vd/statistic.h"

namespace {

using hostservices_test::LoopbackListener;

constexpr int kWaitMs = 5000;

AppStartRecord Record(const char* id, const char* name, const char* version) {
    AppStartRecord r{};
    strncpy(r.app_id, id, sizeof r.app_id - 1);
    strncpy(r.app_name, name, sizeof r.app_name - 1);
    strncpy(r.version, version, sizeof r.version - 1);
    return r;
}

std::string PercentDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The form fields of a request's body.
std::map<std::string, std::string> FormFields(const std::string& request) {
    std::map<std::string, std::string> fields;
    std::string body = request.substr(request.find("\r\n\r\n") + 4);
    for (size_t pos = 0; pos <= body.size();) {
        size_t end = body.find('&', pos);
        std::string pair = body.substr(pos, end - pos);
        size_t eq = pair.find('=');
        if (eq != std::string::npos) fields[pair.substr(0, eq)] = PercentDecode(pair.substr(eq + 1));
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return fields;
}

class StatisticTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(module_, nullptr) << vd_module_error();
        stat = reinterpret_cast<StatisticGetInterfaceFn>(vd_module_symbol(module_, "GetInterface"))(nullptr);
        ASSERT_NE(stat, nullptr);
    }
    void TearDown() override { stat->OpenStatistic("tool", "", 9088, 50); }  // reporting off again

    // The module stays loaded for the whole program, as in the workbench; its sender thread may
    // still log after a test has ended, so the log goes nowhere for the whole program.
    static inline const int log_off_ = setenv("VD_LOG_FILE", "/dev/null", 1);
    static inline void* module_ = vd_module_load("statistic.dll");
    const StatisticInterface* stat = nullptr;
    LoopbackListener server;
};

TEST_F(StatisticTest, AStartReportIsOnePostSentWithoutWaitingForTheServer) {
    ASSERT_EQ(stat->OpenStatistic("tool", "127.0.0.1", server.port(), 50), 0);
    std::atomic<bool> returned{false};
    auto served = std::async(std::launch::async, [&] {
        std::string request;
        int fd = server.Accept(kWaitMs);
        if (fd < 0 || !hostservices_test::ReadHttpRequest(fd, &request, kWaitMs)) return std::string("-");
        // The caller must be back before the server has said anything.
        for (int i = 0; i < 100 && !returned; ++i) usleep(50 * 1000);
        bool early = returned;
        hostservices_test::WriteAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
        close(fd);
        return early ? request : std::string("caller waited for the server");
    });
    AppStartRecord record = Record("59770AF8-40B0-4EAC-A617-1143C89B741F", "调试工具（VardoDebug)", "V1.1.0");
    EXPECT_EQ(stat->ReportAppStart(&record), 0);
    returned = true;
    std::string request = served.get();
    ASSERT_EQ(request.rfind("POST /statistic/appstart HTTP/1.0\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"),
              std::string::npos);
    std::map<std::string, std::string> fields = FormFields(request);
    EXPECT_EQ(fields["category"], "tool");
    EXPECT_EQ(fields["app_id"], "59770AF8-40B0-4EAC-A617-1143C89B741F");
    EXPECT_EQ(fields["app_name"], "调试工具（VardoDebug)");
    EXPECT_EQ(fields["version"], "V1.1.0");
}

TEST_F(StatisticTest, AServerThatNeverAnswersIsGivenUpAfterTheTimeOut) {
    ASSERT_EQ(stat->OpenStatistic("tool", "127.0.0.1", server.port(), 3), 0);  // 300 ms
    AppStartRecord first = Record("first", "a", "1"), second = Record("second", "b", "2");
    ASSERT_EQ(stat->ReportAppStart(&first), 0);
    ASSERT_EQ(stat->ReportAppStart(&second), 0);
    int silent = server.Accept(kWaitMs);  // taken, read, never answered
    ASSERT_GE(silent, 0);
    int next = server.Accept(kWaitMs);
    ASSERT_GE(next, 0) << "the second report never came";
    std::string request;
    ASSERT_TRUE(hostservices_test::ReadHttpRequest(next, &request, kWaitMs));
    EXPECT_EQ(FormFields(request)["app_id"], "second");
    close(next);
    close(silent);
}

TEST_F(StatisticTest, RecordTextsAreReadOnlyWithinTheirFields) {
    ASSERT_EQ(stat->OpenStatistic("tool", "127.0.0.1", server.port(), 50), 0);
    AppStartRecord record;
    memset(&record, 'x', sizeof record);  // no terminators anywhere
    ASSERT_EQ(stat->ReportAppStart(&record), 0);
    int fd = server.Accept(kWaitMs);
    ASSERT_GE(fd, 0);
    std::string request;
    ASSERT_TRUE(hostservices_test::ReadHttpRequest(fd, &request, kWaitMs));
    close(fd);
    std::map<std::string, std::string> fields = FormFields(request);
    EXPECT_EQ(fields["app_id"], std::string(128, 'x'));
    EXPECT_EQ(fields["version"], std::string(128, 'x'));
}

TEST_F(StatisticTest, WithoutAUsableHostNothingIsSent) {
    struct Case {
        const char* host;
        int port;
        int opened;
    } cases[] = {
        {nullptr, 9088, 1},
        {"", 9088, 1},
        {"127.0.0.1", 0, -1},
        {"127.0.0.1", 65536, -1},
        {"127.0.0.1\r\nX-Injected: 1", 9088, -1},
        {"host name", 9088, -1},
        {"user@127.0.0.1", 9088, -1},
    };
    AppStartRecord record = Record("id", "name", "V1");
    for (const Case& c : cases) {
        EXPECT_EQ(stat->OpenStatistic("tool", c.host, c.port, 50), c.opened) << (c.host ? c.host : "NULL");
        EXPECT_EQ(stat->ReportAppStart(&record), 1) << (c.host ? c.host : "NULL");
    }
    EXPECT_EQ(stat->ReportAppStart(nullptr), -1);
}

}  // namespace
