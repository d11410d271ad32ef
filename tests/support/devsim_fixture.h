#pragma once
// Starts vardo-devsim (from $VD_PROGRAM_DIR) in a fresh private temporary simulator folder and
// stops it again. Start() also points this process's VD_SIM_DIR at that folder, so the transport
// (Tambour) finds the devices as "sim:<name>"; tests in one process run one after another, so the
// variable is theirs while the fixture lives.
//
//   vd::test::DevsimProcess sim;
//   vd::test::DevsimOptions options;            // one FEL device "dev0" by default
//   options.extra_args = {"--secure-type", "1"};
//   ASSERT_TRUE(sim.Start(options, &error)) << error;
//   ... OpenFexDevice(&h, sim.DevicePath("dev0").c_str()) ...
//   sim.Control("fault stall at=2");            // any request of sim/control.h
//   auto entries = sim.Transcript("dev0");      // what the device saw
//   EXPECT_EQ(sim.Stop(), 0);                   // SIGTERM; 0 = clean exit, sockets removed
#include <sys/types.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/transcript.h"

namespace vd::test {

struct DevsimOptions {
    std::vector<std::string> names = {"dev0"};
    std::string mode = "fel";             // "fel" or "fes"
    std::vector<std::string> extra_args;  // further vardo-devsim options, e.g. {"--secure-type", "1"}
};

class DevsimProcess {
  public:
    DevsimProcess() = default;
    ~DevsimProcess();
    DevsimProcess(const DevsimProcess&) = delete;
    DevsimProcess& operator=(const DevsimProcess&) = delete;

    // Starts the program and waits (at most 10 s) until every device socket exists.
    bool Start(const DevsimOptions& options = {}, std::string* error = nullptr);
    // Sends SIGTERM and waits at most 10 s (then kills it); returns the exit status (0 = clean,
    // -1 killed or not running). Removes the folder.
    int Stop();
    bool Running() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

    const std::string& Dir() const { return dir_; }
    std::string DevicePath(const std::string& name = "dev0") const;
    std::string SocketPath(const std::string& name = "dev0") const;
    // Waits (at most timeout_ms) until the device's socket exists (present) or is gone.
    bool WaitForSocket(const std::string& name, bool present, int timeout_ms = 5000) const;

    // One control request; the answer text ("ok\n..." or "error ..."), "" when unreachable.
    std::string Control(const std::string& request, const std::string& name = "dev0") const;
    std::vector<vd::sim::TranscriptEntry> Transcript(const std::string& name = "dev0") const;

  private:
    pid_t pid_ = -1;
    std::string dir_;
    std::string old_sim_dir_;
    bool had_sim_dir_ = false;
};

// A test fixture with one FEL device "dev0" served by vardo-devsim for each test.
class DevsimTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    DevsimProcess devsim_;
};

}  // namespace vd::test
