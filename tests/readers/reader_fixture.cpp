/*
 * Loads the command library, the image decoder and a reader library at run time and runs them
 * against a simulated device. SetUp starts the simulator and checks both shared libraries before a
 * test body uses them; InitLibrary then passes their tables to the reader under test. Results that
 * come in through RecordResult gather in one list behind a mutex, which SetUp and Fresh empty.
 * Flash is written through a command session but read back over the simulator's control channel,
 * so the two paths check each other.
 */
#include "reader_fixture.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <sstream>

#include <platform/module.h>
#include <platform/win_dialogs.h>

#include "vdimage/writer.h"

namespace readers_test {
namespace {

std::mutex g_results_lock;  // guards g_results
std::vector<Result> g_results;

// Decodes two digits at a time and stops at the first pair that is not hex. An odd last digit is
// dropped: "0a1f2" gives 0x0a and 0x1f.
std::vector<uint8_t> FromHex(const std::string& text) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        unsigned value = 0;
        if (std::sscanf(text.c_str() + i, "%2x", &value) != 1) break;
        bytes.push_back(static_cast<uint8_t>(value));
    }
    return bytes;
}

}  // namespace

int RecordResult(const void* data, int32_t length, const char* tab) {
    Result r;
    // Keeps a NULL tab apart from an empty one, since both are stored as "" in `tab`.
    r.has_tab = tab != nullptr;
    r.tab = tab ? tab : "";
    r.length = length;
    if (length > 0 && data)
        r.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    std::lock_guard<std::mutex> hold(g_results_lock);
    g_results.push_back(std::move(r));
    return 0;
}

std::vector<Result> Results() {
    std::lock_guard<std::mutex> hold(g_results_lock);
    return g_results;
}

void ClearResults() {
    std::lock_guard<std::mutex> hold(g_results_lock);
    g_results.clear();
}

const DeviceCommandInterface* CommandLibrary() {
    // The static runs the loader once per process and also keeps a NULL outcome, so a failed load
    // is not tried again. The module is not unloaded here, which keeps the table usable for later
    // tests.
    static const DeviceCommandInterface* table = [] {
        void* module = vd_module_load("VardoCommand.dll");
        auto get =
            module ? reinterpret_cast<DeviceCommandGetInterfaceFn>(vd_module_symbol(module, "GetInterface"))
                   : nullptr;
        const DeviceCommandInterface* t = get ? get(nullptr) : nullptr;
        if (t) t->Init(nullptr, nullptr);
        return t;
    }();
    return table;
}

const ImageInterface* ImageLibrary() {
    static const ImageInterface* table = [] {
        void* module = vd_module_load("Mortise64.dll");
        auto get = module ? reinterpret_cast<ImageGetInterfaceFn>(vd_module_symbol(module, "GetInterface"))
                          : nullptr;
        return get ? get(nullptr) : nullptr;
    }();
    return table;
}

ReaderModule::ReaderModule(const char* file) {
    const std::string path = std::strchr(file, '/') ? file : vd_program_dir() + "/functions/base/ALL/" + file;
    module_ = vd_module_load(path.c_str());
    auto get =
        module_ ? reinterpret_cast<PluginGetInterfaceFn>(vd_module_symbol(module_, "GetInterface")) : nullptr;
    table_ = get ? get(nullptr) : nullptr;
}

void ReaderModule::Unload() {
    // Clearing both pointers makes table() answer NULL instead of pointing into an unloaded
    // module, and keeps the destructor's own Unload from passing the old handle again.
    vd_module_unload(module_);
    module_ = nullptr;
    table_ = nullptr;
}

std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << box.caption << ": " << box.text;
}

std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    // The same seed repeats the same bytes, and a shorter pattern is the start of a longer one.
    // The + 1 keeps seed 0 from starting at zero, where xorshift would stay; it starts at 1, steps
    // to 0x42021 and yields 0x21 first.
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        bytes[i] = static_cast<uint8_t>(x);
    }
    return bytes;
}

void ReaderTest::SetUp() {
    // The private folder of these tests lives in the scratch folder.
    const std::string run = scratch / "run";
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    vd::test::DevsimOptions options;
    options.mode = "fes";
    std::string error;
    ASSERT_TRUE(devsim.Start(options, &error)) << error;
    device = devsim.DevicePath("dev0");
    ASSERT_NE(CommandLibrary(), nullptr) << vd_module_error();
    ASSERT_NE(ImageLibrary(), nullptr) << vd_module_error();
    win_script::Enable(true);
    ClearResults();
}

void ReaderTest::TearDown() {
    win_script::Enable(false);
    devsim.Stop();
}

void ReaderTest::WriteFlash(uint32_t sector, const std::vector<uint8_t>& bytes) {
    const DeviceCommandInterface* cmd = CommandLibrary();
    void* session = cmd->CreateSession(VD_SESSION_TYPE_EFES);
    ASSERT_EQ(cmd->Connect(session, device.c_str(), 0), 0);
    EXPECT_EQ(cmd->Write(session, sector, static_cast<uint32_t>(bytes.size()), bytes.data()),
              int(bytes.size()));
    cmd->Disconnect(session);
    cmd->DestroySession(session);
}

std::vector<uint8_t> ReaderTest::ReadFlash(uint64_t byte_offset, uint32_t length) const {
    std::istringstream lines(
        devsim.Control("read-flash " + std::to_string(byte_offset) + " " + std::to_string(length)));
    std::string line, hex;
    // The first reply line is dropped and the rest are joined before decoding, so a one-line reply
    // gives no bytes.
    std::getline(lines, line);
    while (std::getline(lines, line)) hex += line;
    return FromHex(hex);
}

std::string ReaderTest::MakeImage(const std::vector<vd::firmware::MbrRow>& rows) {
    static int serial = 0;
    const std::string path = scratch / ("firmware" + std::to_string(++serial) + ".img");
    vdimage::ImageWriter writer;
    std::string error;
    EXPECT_TRUE(
        writer.AddFromMemory("12345678", "1234567890___MBR", vd::firmware::build_mbr(rows, 1), &error))
        << error;
    EXPECT_TRUE(writer.Write(path, &error)) << error;
    return path;
}

RunContext ReaderTest::Context(const std::string& case_ini, const std::string& image_path) const {
    RunContext c;
    // Zeroing first leaves every field not set below at zero; snprintf then cuts an overlong path
    // but still terminates it.
    std::memset(&c, 0, sizeof c);
    std::snprintf(c.case_name, sizeof c.case_name, "%s", "case");
    std::snprintf(c.case_ini_path, sizeof c.case_ini_path, "%s", case_ini.c_str());
    std::snprintf(c.image_path, sizeof c.image_path, "%s", image_path.c_str());
    std::snprintf(c.device_name, sizeof c.device_name, "%s", device.c_str());
    c.read_size = 0;
    c.start_address = nullptr;
    c.rw_type = "flash";
    c.save_path = "";
    return c;
}

std::vector<Box> ReaderTest::Boxes() const {
    std::vector<Box> boxes;
    for (const ScriptedMessageBox& b : win_script::MessageBoxes()) boxes.push_back({b.text, b.caption});
    return boxes;
}

void ReaderTest::Fresh() const {
    win_script::Enable(true);
    ClearResults();
}

void ReaderTest::InitLibrary(const PluginInterface* table) const {
    // A fatal assertion leaves only this helper, so the calling test goes on after it.
    ASSERT_NE(table, nullptr) << "library not loaded";
    EXPECT_EQ(table->Init(&ui, CommandLibrary(), nullptr, ImageLibrary(), nullptr), 0);
}

}  // namespace readers_test
