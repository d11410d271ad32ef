#pragma once
// A scripted adb server on a loopback port: answers host:version, host:devices, host:transport*
// and the device services shell:, reboot: and remount: as the real server frames them, and records
// every request it was sent.
#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loopback.h"

namespace hostservices_test {

class FakeAdbServer {
  public:
    FakeAdbServer();
    ~FakeAdbServer();

    uint16_t port() const { return listener_.port(); }

    // The text of the host:devices answer ("serial\tdevice\n..."); its serials are the devices that
    // host:transport:<serial> accepts.
    void SetDevices(const std::string& listing);
    // Replaces the whole answer to host:devices with these bytes (for malformed framings).
    void SetRawDevicesAnswer(const std::string& bytes);
    // What shell: sends back before closing.
    void SetShellOutput(const std::string& output);
    // Reads requests but never answers (until destroyed).
    void SetStalled(bool stalled);

    // Every request received so far, in order.
    std::vector<std::string> Requests();

  private:
    void Serve();
    void Handle(int fd);
    bool KnowsSerial(const std::string& serial);

    LoopbackListener listener_;
    std::mutex lock_;  // protects the script and requests_
    std::string listing_;
    std::string raw_devices_;
    std::string shell_output_;
    bool stalled_ = false;
    std::vector<std::string> requests_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace hostservices_test
