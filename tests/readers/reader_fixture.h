#pragma once
// The fake host of the reader tests: the real command library and image decoder against
// vardo-devsim (a device in FES), the reader library loaded from the test-case store as the runner
// loads it, a recording ResultCallback, scripted message boxes and firmware images with an MBR.
#include <stdint.h>

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <devsim_fixture.h>
#include <vd/device_command.h>
#include <vd/host_ui.h>
#include <vd/image.h>
#include <vd/plugin.h>

#include "fat_fixture.h"
#include "firmware_tables_builder.h"

namespace readers_test {

// One call of the ResultCallback.
struct Result {
    std::string tab;  // "" for a call without a tab name
    bool has_tab = false;
    int32_t length = 0;
    std::vector<uint8_t> data;  // the `length` bytes handed over (none for a length <= 0)
    std::string Text() const { return std::string(data.begin(), data.end()); }
};

// The callback records every call; it may run on any thread.
int RecordResult(const void* data, int32_t length, const char* tab);
std::vector<Result> Results();
void ClearResults();

const DeviceCommandInterface* CommandLibrary();
const ImageInterface* ImageLibrary();

// A reader library of the store's "ALL" folder, loaded for one test and unloaded after it.
class ReaderModule {
  public:
    // `file`: a name in the store's "ALL" folder, or a path.
    explicit ReaderModule(const char* file);
    ~ReaderModule() { Unload(); }
    const PluginInterface* table() const { return table_; }
    void Unload();

  private:
    void* module_ = nullptr;
    const PluginInterface* table_ = nullptr;
};

struct Box {
    std::string text, caption;
    bool operator==(const Box& o) const { return text == o.text && caption == o.caption; }
};
std::ostream& operator<<(std::ostream& out, const Box& box);

class ReaderTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Flash of the simulated device, through an FES session of the command library.
    void WriteFlash(uint32_t sector, const std::vector<uint8_t>& bytes);
    // The device's flash as the simulator holds it (at most 1 MiB per call).
    std::vector<uint8_t> ReadFlash(uint64_t byte_offset, uint32_t length) const;
    // A firmware image whose MBR item holds these rows; its path.
    std::string MakeImage(const std::vector<vd::firmware::MbrRow>& rows);
    // A run block as the runner fills it.
    RunContext Context(const std::string& case_ini, const std::string& image_path) const;
    std::vector<Box> Boxes() const;
    // Forgets the boxes and results recorded so far.
    void Fresh() const;
    // Calls Init as the runner does: the first four host tables.
    void InitLibrary(const PluginInterface* table) const;

    vd::test::DevsimProcess devsim;
    rabbet_test::ScratchDir scratch;
    std::string device;
    HostUiInterface ui{};  // the readers use no slot of it: every slot is NULL
};

std::vector<uint8_t> Pattern(size_t size, uint32_t seed);

}  // namespace readers_test
