// The unattended run of the README's main job, as scripts/run.sh starts it without a display: the
// real program in its own program folder, vardo-devsim serving one FEL device, and the two
// pictures it saves: the connected window, then the hex tab filled by the ready case "ReadFlash"
// (the device switched to FES by the runner). The pictures are left beside the build's program
// folder, so every test run also produces them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "devsim_fixture.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "program_dir.h"

namespace vardodebug {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kProgramTimeoutMs = 180000;

bool IsPng(const std::string& path) {
    std::string bytes = vd::test::ReadFile(path);
    return bytes.size() > 1000 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
}

// Bytes for the start of the simulated flash, so the picture shows more than zeros.
std::string FlashPatternHex(size_t size) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < size; ++i) {
        uint8_t byte = uint8_t(i * 7 + (i >> 8) + 0x31);
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 15]);
    }
    return hex;
}

TEST(ScreenshotRun, SavesTheConnectedWindowThenTheHexTabThatReadFlashFilled) {
    std::string root = vd::test::MakePrivateTempDir("screenshot-run");
    ASSERT_FALSE(root.empty());
    vd::test::IsolateEnvironment(root);
    std::string program_dir = root + "/bin";
    std::string built = vd::test::BuiltProgramDir();
    std::string error;
    ASSERT_TRUE(vd::test::MakeProgramDir(program_dir, {built + "/plugins/VardoFuncExecute"}, &error))
        << error;
    // The run saves the case's values into the store: a copy of its own.
    std::error_code ec;
    fs::remove(program_dir + "/functions", ec);
    fs::copy(built + "/functions", program_dir + "/functions", fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_TRUE(vd_ini_write_string("global", "firmfilepath", (program_dir + "/firmware/demo.img").c_str(),
                                    (program_dir + "/config/global.ini").c_str()));

    vd::test::DevsimProcess devsim;
    ASSERT_TRUE(devsim.Start({}, &error)) << error;
    ASSERT_EQ(devsim.Control("write-flash 0 " + FlashPatternHex(2048)).rfind("ok", 0), 0u);

    std::string main_png = built + "/../screenshot-main.png";
    std::string readflash_png = built + "/../screenshot-readflash.png";
    fs::remove(main_png, ec);
    fs::remove(readflash_png, ec);
    VdProcessOptions options;
    options.argv = {built + "/VardoDebug"};
    options.working_dir = program_dir;  // the download library's file goes into the current folder
    options.env = {"VD_PROGRAM_DIR=" + program_dir, "SDL_VIDEODRIVER=offscreen", "VD_SCREENSHOT=" + main_png,
                   "VD_SCREENSHOT_READFLASH=" + readflash_png};
    options.merge_stderr = true;
    options.timeout_ms = kProgramTimeoutMs;
    VdProcessResult result = vd_process_run(options);

    EXPECT_TRUE(result.ok()) << "exit " << result.exit_code << ", signal " << result.signal << ", timed out "
                             << result.timed_out << "\n"
                             << result.output;
    EXPECT_TRUE(IsPng(main_png)) << "the connected window";
    EXPECT_TRUE(IsPng(readflash_png)) << "the filled hex tab";
    EXPECT_NE(devsim.Control("status").find("mode 2"), std::string::npos) << "the device was switched to FES";
    EXPECT_EQ(devsim.Stop(), 0);
    fs::remove_all(root, ec);
}

}  // namespace
}  // namespace vardodebug
