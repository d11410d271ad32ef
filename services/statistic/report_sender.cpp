#include "report_sender.h"

#include <errno.h>
#include <netdb.h>
#include <poll.h>
#include <stdint.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "vd/log.h"

namespace statistic {

const LogInterface*& StatisticLog();  // statistic_module.cpp

namespace {

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point end) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

struct AddressList {
    addrinfo* head = nullptr;
    ~AddressList() {
        if (head) freeaddrinfo(head);
    }
};

struct Socket {
    int fd = -1;
    ~Socket() {
        if (fd >= 0) close(fd);
    }
};

}  // namespace

ReportSender::ReportSender() : stop_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ReportSender::~ReportSender() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (stop_fd_ >= 0) {
        uint64_t one = 1;
        ssize_t ignored = write(stop_fd_, &one, sizeof one);
        (void)ignored;
    }
    if (worker_.joinable()) worker_.join();
    if (stop_fd_ >= 0) close(stop_fd_);
}

bool ReportSender::Queue(ReportJob job) {
    std::lock_guard<std::mutex> guard(lock_);
    if (stop_fd_ < 0 || stopping_ || queue_.size() >= kMaxQueued) return false;
    if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
    queue_.push_back(std::move(job));
    wake_.notify_one();
    return true;
}

void ReportSender::Run() {
    for (;;) {
        ReportJob job;
        {
            std::unique_lock<std::mutex> guard(lock_);
            wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        std::string status;
        bool delivered = Deliver(job, &status);
        VD_LOG(StatisticLog(), delivered ? VD_LOG_INFO : VD_LOG_ERROR, "report_sender.cpp",
               "ReportSender::Run", "start report to %s:%d: %s", job.target.host.c_str(), job.target.port,
               status.c_str());
    }
}

bool ReportSender::WaitFor(int fd, short events, int timeout_ms) {
    pollfd fds[2] = {{fd, events, 0}, {stop_fd_, POLLIN, 0}};
    for (;;) {
        int n = poll(fds, 2, timeout_ms);
        if (n < 0 && errno == EINTR) continue;
        return n > 0 && !fds[1].revents && fds[0].revents;
    }
}

bool ReportSender::Deliver(const ReportJob& job, std::string* status) {
    Clock::time_point end = Clock::now() + std::chrono::milliseconds(job.target.timeout_ms);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    AddressList addresses;
    std::string port = std::to_string(job.target.port);
    if (int rc = getaddrinfo(job.target.host.c_str(), port.c_str(), &hints, &addresses.head); rc != 0) {
        *status = std::string("host not found: ") + gai_strerror(rc);
        return false;
    }
    Socket s;
    for (addrinfo* a = addresses.head; a && s.fd < 0; a = a->ai_next) {
        s.fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (s.fd < 0) continue;
        bool connected = connect(s.fd, a->ai_addr, a->ai_addrlen) == 0;
        if (!connected && errno == EINPROGRESS && WaitFor(s.fd, POLLOUT, RemainingMs(end))) {
            int error = 0;
            socklen_t size = sizeof error;
            connected = getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
        }
        if (!connected) {
            close(s.fd);
            s.fd = -1;
        }
    }
    if (s.fd < 0) {
        *status = "no connection";
        return false;
    }
    std::string_view rest = job.request;
    while (!rest.empty()) {
        ssize_t k = send(s.fd, rest.data(), rest.size(), MSG_NOSIGNAL);
        if (k > 0) {
            rest.remove_prefix(size_t(k));
        } else if (k < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!WaitFor(s.fd, POLLOUT, RemainingMs(end))) {
                *status = "send timed out";
                return false;
            }
        } else {
            *status = "send failed";
            return false;
        }
    }
    // The status line of the answer, for the log.
    std::string answer;
    while (answer.find("\r\n") == std::string::npos && answer.size() < 512) {
        if (!WaitFor(s.fd, POLLIN, RemainingMs(end))) {
            *status = "sent; no answer in time";
            return true;
        }
        char buffer[256];
        ssize_t k = recv(s.fd, buffer, sizeof buffer, 0);
        if (k == 0) break;
        if (k < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            break;
        }
        answer.append(buffer, size_t(k));
    }
    *status = "sent; " + answer.substr(0, answer.find("\r\n"));
    return true;
}

}  // namespace statistic
