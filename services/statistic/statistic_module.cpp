// The usage statistics module: its StatisticInterface table.
#include <algorithm>
#include <mutex>
#include <string>

#include "common/log_module.h"
#include "platform/module.h"
#include "report_request.h"
#include "report_sender.h"
#include "vd/export.h"
#include "vd/log.h"
#include "vd/statistic.h"

namespace statistic {

const LogInterface*& StatisticLog() {
    // Written once under the flag, then only read; the log module stays loaded for the process.
    static const LogInterface* log = nullptr;
    static std::once_flag once;
    std::call_once(once, [] { OpenLogModule(&log, "statistic"); });
    return log;
}

}  // namespace statistic

namespace {

using namespace statistic;

constexpr int kDefaultTimeoutTenths = 50;
constexpr int kMaxTimeoutTenths = 6000;  // ten minutes

// The module's state behind its table.
struct Statistic {
    std::mutex lock;  // protects target and enabled
    ReportTarget target;
    bool enabled = false;  // a host is set
    ReportSender sender;   // declared last: its thread ends before the rest goes
};

Statistic& state() {
    static Statistic s;
    return s;
}

int OpenStatistic(const char* category, const char* host, int port, int timeout_tenths) {
    try {
        Statistic& s = state();
        std::lock_guard<std::mutex> guard(s.lock);
        s.enabled = false;
        if (!host || !*host) return 1;
        if (!IsValidHost(host) || port <= 0 || port > 65535) {
            VD_LOG(StatisticLog(), VD_LOG_ERROR, "statistic_module.cpp", "OpenStatistic",
                   "bad tool server \"%s\" port %d; reporting off", host, port);
            return -1;
        }
        s.target.category = category ? category : "";
        s.target.host = host;
        s.target.port = port;
        int tenths = timeout_tenths > 0 ? std::min(timeout_tenths, kMaxTimeoutTenths) : kDefaultTimeoutTenths;
        s.target.timeout_ms = tenths * 100;
        s.enabled = true;
        return 0;
    } catch (...) {
        return -1;
    }
}

int ReportAppStart(const AppStartRecord* record) {
    if (!record) return -1;
    try {
        Statistic& s = state();
        ReportJob job;
        {
            std::lock_guard<std::mutex> guard(s.lock);
            if (!s.enabled) return 1;
            job.target = s.target;
        }
        job.request = BuildAppStartRequest(job.target, *record);
        return s.sender.Queue(std::move(job)) ? 0 : -1;
    } catch (...) {
        return -1;
    }
}

const StatisticInterface kStatistic = {OpenStatistic, {}, ReportAppStart};

}  // namespace

VD_EXPORT const StatisticInterface* GetInterface(const void* /*unused*/) {
    return &kStatistic;
}
