/*
 * One background thread accepts connections in turn, reads length-prefixed requests, records them
 * and answers from a script that the test sets. A transport request that succeeds keeps its
 * connection open for the device service that follows; other answers end it. The script and the
 * request log are shared with the test's thread under lock_, while the atomic stop flag is polled
 * in short steps so that destruction can join the thread.
 */
#include "fake_adb_server.h"

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <sstream>

namespace hostservices_test {

namespace {

constexpr int kStepMs = 50;  // how often a wait looks at the stop flag

// "0029" becomes "00040029". The text has to stay within 65535 bytes for the prefix to keep four
// digits.
std::string Framed(const std::string& text) {
    char prefix[8];
    snprintf(prefix, sizeof prefix, "%04zx", text.size());
    return prefix + text;
}

}  // namespace

// thread_ is the last member declared, so the listener, lock, script and stop flag exist before
// Serve runs.
FakeAdbServer::FakeAdbServer() : thread_([this] { Serve(); }) {}

FakeAdbServer::~FakeAdbServer() {
    stopping_ = true;
    thread_.join();
}

void FakeAdbServer::SetDevices(const std::string& listing) {
    std::lock_guard<std::mutex> guard(lock_);
    listing_ = listing;
    raw_devices_.clear();
}

// An empty string brings back the framed listing.
void FakeAdbServer::SetRawDevicesAnswer(const std::string& bytes) {
    std::lock_guard<std::mutex> guard(lock_);
    raw_devices_ = bytes;
}

void FakeAdbServer::SetShellOutput(const std::string& output) {
    std::lock_guard<std::mutex> guard(lock_);
    shell_output_ = output;
}

void FakeAdbServer::SetStalled(bool stalled) {
    std::lock_guard<std::mutex> guard(lock_);
    stalled_ = stalled;
}

std::vector<std::string> FakeAdbServer::Requests() {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

// Handle calls this with lock_ held; locking again here would deadlock. The state after the tab is
// ignored, so an unauthorized device is known too.
bool FakeAdbServer::KnowsSerial(const std::string& serial) {
    std::istringstream lines(listing_);
    for (std::string line; std::getline(lines, line);)
        if (line.substr(0, line.find('\t')) == serial) return true;
    return false;
}

void FakeAdbServer::Serve() {
    while (!stopping_) {
        int fd = listener_.Accept(kStepMs);
        if (fd < 0) continue;
        Handle(fd);
        close(fd);
    }
}

void FakeAdbServer::Handle(int fd) {
    for (;;) {
        // A request: wait for it in steps, so the server stops promptly when asked.
        pollfd p{fd, POLLIN, 0};
        while (!stopping_ && poll(&p, 1, kStepMs) == 0) {
        }
        std::string digits, request;
        if (stopping_ || !ReadExact(fd, 4, &digits, 2000) ||
            !ReadExact(fd, strtoul(digits.c_str(), nullptr, 16), &request, 2000))
            return;
        // Held until the answer is written and released before the next wait.
        std::unique_lock<std::mutex> guard(lock_);
        requests_.push_back(request);
        if (stalled_) {
            // The lock must go first, or Requests() and the setters would block the test's thread.
            guard.unlock();
            while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
            return;
        }
        if (request == "host:version") {
            WriteAll(fd, "OKAY" + Framed("0029"));
            return;
        }
        if (request == "host:devices") {
            WriteAll(fd, raw_devices_.empty() ? "OKAY" + Framed(listing_) : raw_devices_);
            return;
        }
        const std::string transport = "host:transport:";
        if (request.rfind(transport, 0) == 0) {
            std::string serial = request.substr(transport.size());
            if (!KnowsSerial(serial)) {
                WriteAll(fd, "FAIL" + Framed("device '" + serial + "' not found"));
                return;
            }
            WriteAll(fd, "OKAY");
            continue;  // the device service follows on the same connection
        }
        if (request == "host:transport-any") {
            WriteAll(fd, listing_.empty() ? "FAIL" + Framed("no devices/emulators found") : "OKAY");
            if (listing_.empty()) return;
            continue;
        }
        if (request.rfind("shell:", 0) == 0) {
            // Shell output has no length prefix; closing the connection marks its end.
            WriteAll(fd, "OKAY" + shell_output_);
            return;
        }
        if (request.rfind("reboot:", 0) == 0) {
            WriteAll(fd, "OKAY");
            return;
        }
        if (request == "remount:") {
            WriteAll(fd, "OKAY" + std::string("remount succeeded\n"));
            return;
        }
        WriteAll(fd, "FAIL" + Framed("unknown host service"));
        return;
    }
}

}  // namespace hostservices_test
