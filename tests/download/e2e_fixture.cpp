/*
 * Runs whole burns through the real modules against a simulated device in another process. SetUp
 * enters a scratch folder, loads the modules and hands the transport and image tables to the
 * command library. A test then starts the device, waits for its mode and calls burn. What arrived
 * is read back over the simulator's control channel and transcript, apart from the path that wrote
 * it, so start_device has to come before those helpers.
 */
#include "e2e_fixture.h"

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

#include "platform/module.h"

namespace vd::test {

// Pairs up hex digits, high half first, and skips other characters, so line breaks and spaces do
// no harm. "0a F" gives the single byte 0x0A: the last digit has no partner and is dropped.
std::vector<uint8_t> from_hex(const std::string& text) {
    std::vector<uint8_t> out;
    int high = -1;
    for (char ch : text) {
        int v = -1;
        if (ch >= '0' && ch <= '9')
            v = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            v = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            v = ch - 'A' + 10;
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    return out;
}

void BurnE2eTest::SetUp() {
    demo_image = vd_program_dir() + "/firmware/demo.img";
    // A failed ASSERT leaves SetUp at once and the test body is skipped, but gtest still calls
    // TearDown, which therefore has to cope with a half-done setup.
    ASSERT_EQ(access(demo_image.c_str(), R_OK), 0) << demo_image;
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/vd-burn-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    scratch = pattern;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // Kept before the chdir so that TearDown can bring the process back for the tests that follow.
    old_cwd_ = cwd;
    ASSERT_EQ(chdir(scratch.c_str()), 0);  // the test's own process only

    command_module_ = vd_module_load("VardoCommand.dll");
    ASSERT_NE(command_module_, nullptr) << vd_module_error();
    auto get_command =
        reinterpret_cast<DeviceCommandGetInterfaceFn>(vd_module_symbol(command_module_, "GetInterface"));
    ASSERT_NE(get_command, nullptr);
    command = get_command(nullptr);
    image_module_ = vd_module_load("Mortise64.dll");
    transport_module_ = vd_module_load("Tambour.dll");
    ASSERT_TRUE(image_module_ && transport_module_) << vd_module_error();
    image = reinterpret_cast<ImageGetInterfaceFn>(vd_module_symbol(image_module_, "GetInterface"))(nullptr);
    transport = reinterpret_cast<FexTransportGetInterfaceFn>(
        vd_module_symbol(transport_module_, "GetInterface"))(nullptr);
    ASSERT_TRUE(command && image && transport);
    // The command library works with the same two tables the test holds, so they have to be
    // fetched before this call.
    command->Init(transport, image);
}

void BurnE2eTest::TearDown() {
    if (devsim.Running()) devsim.Stop();
    vd_module_unload(command_module_);
    vd_module_unload(image_module_);
    vd_module_unload(transport_module_);
    // Empty when SetUp stopped before it had read the current folder.
    if (!old_cwd_.empty()) {
        EXPECT_EQ(chdir(old_cwd_.c_str()), 0);
    }
    if (!scratch.empty()) {
        const std::string tool = scratch + "/tool.scj";
        unlink(tool.c_str());
        // rmdir removes an empty folder only, so a test that writes anything besides tool.scj must
        // delete it itself.
        rmdir(scratch.c_str());
    }
}

void BurnE2eTest::start_device(const std::string& mode, std::vector<std::string> extra) {
    DevsimOptions options;
    options.mode = mode;
    options.extra_args = std::move(extra);
    options.extra_args.insert(options.extra_args.end(), {"--flash-size", "256M"});
    std::string error;
    ASSERT_TRUE(devsim.Start(options, &error)) << error;
}

// Polls, counting a missing socket or a failed status query as "not yet", since the device may be
// between modes. The deadline is checked between attempts, so the answer can come a little after
// it.
bool BurnE2eTest::wait_for_mode(uint16_t mode) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < until) {
        DeviceStatus s{};
        if (devsim.WaitForSocket("dev0", true, 200) &&
            command->GetDeviceStatus(device_path().c_str(), &s) == 0 && s.mode == mode)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Returns -100 when no session could be made and -101 when the connection failed; otherwise the
// result of Burn is passed through. Once made, the session is destroyed on both remaining paths.
int BurnE2eTest::burn(const std::string& image_path, uint32_t work_mode, uint32_t next_work,
                      uint32_t bitmap) {
    void* session = command->CreateSession(VD_SESSION_TYPE_EFES);
    if (!session) return -100;
    if (command->Connect(session, device_path().c_str(), 0) != 0) {
        command->DestroySession(session);
        return -101;
    }
    const int result = command->Burn(session, image, image_path.c_str(), work_mode, next_work, bitmap);
    command->DestroySession(session);
    return result;
}

std::vector<uint8_t> BurnE2eTest::flash(uint64_t sector, uint64_t bytes) {
    std::vector<uint8_t> out;
    for (uint64_t done = 0; done < bytes;) {
        // Reads at most 1 MiB per request. For sector 40 and 1572864 bytes it asks for 1048576
        // bytes at offset 20480, then 524288 at 1069056.
        const uint64_t piece = std::min<uint64_t>(bytes - done, 1u << 20);
        const std::string answer =
            devsim.Control("read-flash " + std::to_string(sector * 512 + done) + " " + std::to_string(piece));
        // A refused read ends the loop and returns what was gathered so far, so a comparison with
        // the expected bytes fails on length.
        if (answer.rfind("ok", 0) != 0) break;
        const std::vector<uint8_t> bytes_read = from_hex(answer.substr(answer.find('\n') + 1));
        out.insert(out.end(), bytes_read.begin(), bytes_read.end());
        done += piece;
    }
    return out;
}

std::vector<uint8_t> BurnE2eTest::tagged(const std::string& which) {
    const std::string answer = devsim.Control("tagged " + which);
    if (answer.rfind("ok", 0) != 0) return {};
    // The hex follows the first line. With no newline, npos + 1 wraps to 0 and the whole text is
    // parsed; a bare "ok" holds no hex digit and gives an empty result.
    return from_hex(answer.substr(answer.find('\n') + 1));
}

std::string BurnE2eTest::status() {
    return devsim.Control("status");
}

std::vector<uint16_t> BurnE2eTest::fes_codes() {
    std::vector<uint16_t> codes;
    for (const auto& e : devsim.Transcript("dev0"))
        if (e.kind == vd::sim::EntryKind::Fes) codes.push_back(e.command);
    return codes;
}

void BurnE2eTest::expect_demo_burned(bool udisk_sent) {
    for (const firmware::DemoPartition& p : demo.partitions) {
        // The caller passes false when the burn was set up to leave this partition out, so its
        // flash content is not compared.
        if (p.map.name == "UDISK" && !udisk_sent) continue;
        SCOPED_TRACE(p.map.name);
        EXPECT_TRUE(flash(p.map.addrlo, p.expanded.size()) == p.expanded);
    }
    EXPECT_TRUE(tagged("mbr") == demo.mbr);
    EXPECT_TRUE(tagged("boot1") == demo.uboot);       // secure type 0: u-boot is boot1
    EXPECT_TRUE(tagged("boot0") == demo.boot0_nand);  // storage type 1
}

// Use it for before-and-after comparison, not as an exact number: it also counts the "." and ".."
// entries and the descriptor opendir itself holds. With just the three standard streams open it
// returns 6.
int BurnE2eTest::open_descriptors() {
    int count = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++count;
        closedir(d);
    }
    return count;
}

// Leaves out other entries, such as opens and closes, so that positions found by nth_request count
// requests alone.
std::vector<uint16_t> BurnE2eTest::request_codes() {
    std::vector<uint16_t> codes;
    for (const auto& e : devsim.Transcript("dev0"))
        if (e.kind == vd::sim::EntryKind::Fel || e.kind == vd::sim::EntryKind::Fes)
            codes.push_back(e.command);
    return codes;
}

uint32_t BurnE2eTest::nth_request(const std::vector<uint16_t>& codes, uint16_t code, int nth) {
    for (size_t i = 0; i < codes.size(); ++i)
        if (codes[i] == code && nth-- == 0) return static_cast<uint32_t>(i + 1);
    return 0;
}

// Clearing comes first so that faulted_request and the transcript speak of the new run alone. An
// empty fault sends no further request and counts as success.
bool BurnE2eTest::arm_fault(const std::string& fault) {
    devsim.Control("clear-faults");
    devsim.Control("clear-transcript");
    return fault.empty() || devsim.Control(fault).rfind("ok", 0) == 0;
}

// Returns the first hit in transcript order, so later hits of a repeating fault do not show here.
uint16_t BurnE2eTest::faulted_request() {
    for (const auto& e : devsim.Transcript("dev0"))
        if (!e.fault.empty() && (e.kind == vd::sim::EntryKind::Fel || e.kind == vd::sim::EntryKind::Fes))
            return e.command;
    return 0;
}

// The simulator sees a close when it reads the socket's end, so wait for it (up to 10 s under load).
// Opens and closes are matched by connection: a close of a handle opened before the transcript was
// cleared (the previous status query, say) may be recorded after the clear and must not count.
testing::AssertionResult BurnE2eTest::device_handles_closed() {
    std::vector<vd::sim::TranscriptEntry> entries;
    for (int attempt = 0; attempt < 200; ++attempt) {
        entries = devsim.Transcript("dev0");
        // Rebuilt from the whole transcript on each attempt, since the transcript may have grown
        // meanwhile. 200 attempts with 50 ms sleeps make up the 10 s.
        std::set<uint32_t> open;
        for (const auto& e : entries) {
            if (e.kind == vd::sim::EntryKind::Open) open.insert(e.connection);
            // Erasing a connection that is not in the set does nothing, which is how a close left
            // over from before the clear is ignored.
            if (e.kind == vd::sim::EntryKind::Close) open.erase(e.connection);
        }
        if (open.empty()) return testing::AssertionSuccess();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << "a handle is still open; the device transcript:\n";
    for (const auto& e : entries) failure << vd::sim::FormatEntry(e) << "\n";
    return failure;
}

}  // namespace vd::test
