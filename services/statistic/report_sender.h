#pragma once
// Sends queued reports from one thread of its own, each bounded by its time-out; the thread ends
// (interrupting a report in flight) when the sender is destroyed.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "report_request.h"

namespace statistic {

struct ReportJob {
    ReportTarget target;
    std::string request;  // the whole HTTP request
};

class ReportSender {
  public:
    ReportSender();
    ~ReportSender();
    ReportSender(const ReportSender&) = delete;
    ReportSender& operator=(const ReportSender&) = delete;

    // Queues a report; false when the queue is full or the sender cannot run.
    bool Queue(ReportJob job);

    static constexpr size_t kMaxQueued = 16;

  private:
    void Run();
    // Delivers one report; the server's status line (or why there is none) goes into `status`.
    bool Deliver(const ReportJob& job, std::string* status);
    // Waits for `events` on `fd` or the stop signal; false on time-out, stop or error.
    bool WaitFor(int fd, short events, int timeout_ms);

    std::mutex lock_;  // protects queue_, stopping_ and the start of worker_
    std::condition_variable wake_;
    std::deque<ReportJob> queue_;
    bool stopping_ = false;
    std::thread worker_;
    int stop_fd_ = -1;  // eventfd: readable once the sender is being destroyed
};

}  // namespace statistic
