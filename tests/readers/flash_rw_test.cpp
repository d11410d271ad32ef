// The shared reader object against a recording command table and an image table that serves one
// MBR item: which texts are addresses, how names are looked up, and how sessions are used.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vd/firmware_tables.h>

#include "firmware_tables_builder.h"
#include "flash_rw.h"

namespace {

using vd::firmware::MbrRow;

// What the fake tables saw and answer; one test at a time.
struct Fake {
    std::vector<std::string> calls;
    int read_answer = -2;  // -2: the length asked for
    int connect_answer = 0;
    std::vector<uint8_t> mbr;  // the MBR item; empty: the image has none
    bool image_opens = true;
    int images_opened = 0;
} g_fake;

void* CreateSession(int type) {
    g_fake.calls.push_back("create " + std::to_string(type));
    return &g_fake;
}
void DestroySession(void*) {
    g_fake.calls.push_back("destroy");
}
int Connect(void*, const char* device, int) {
    g_fake.calls.push_back(std::string("connect ") + device);
    return g_fake.connect_answer;
}
int Disconnect(void*) {
    g_fake.calls.push_back("disconnect");
    return 0;
}
int Read(void*, uint32_t address, uint32_t length, void*) {
    g_fake.calls.push_back("read " + std::to_string(address) + " " + std::to_string(length));
    return g_fake.read_answer == -2 ? int(length) : g_fake.read_answer;
}
int Write(void*, uint32_t address, uint32_t length, const void*) {
    g_fake.calls.push_back("write " + std::to_string(address) + " " + std::to_string(length));
    return int(length);
}

void* OpenImage(const char*) {
    ++g_fake.images_opened;
    return g_fake.image_opens ? &g_fake : nullptr;
}
void* OpenItem(void*, const char* main, const char* sub) {
    const bool mbr = std::strcmp(main, "12345678") == 0 && std::strcmp(sub, "1234567890___mbr") == 0;
    return mbr && !g_fake.mbr.empty() ? &g_fake.mbr : nullptr;
}
uint64_t ReadItem(void*, void*, void* buffer, uint64_t length) {
    const uint64_t n = std::min<uint64_t>(length, g_fake.mbr.size());
    std::memcpy(buffer, g_fake.mbr.data(), n);
    return n;
}
int CloseItem(void*, void*) {
    return 0;
}
int CloseImage(void*) {
    return 0;
}

DeviceCommandInterface CommandTable() {
    DeviceCommandInterface t{};
    t.CreateSession = CreateSession;
    t.DestroySession = DestroySession;
    t.Connect = Connect;
    t.Disconnect = Disconnect;
    t.Read = Read;
    t.Write = Write;
    return t;
}

class FlashRWTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_fake = Fake();
        g_fake.mbr = vd::firmware::build_mbr({{"boot", "DISK", 0x800, 0x100},
                                              {"private", "DISK", 0x4000, 0x8000},
                                              {"big", "DISK", 0x9000, (uint64_t{256} << 32) | 7},
                                              {"neg", "DISK", 0x9100, (uint64_t{0xFFFFFFFF} << 32)},
                                              {"keep", "DISK", 0x9200, (uint64_t{255} << 32) | 1},
                                              {"PRIVATE", "DISK", 0x5000, 1}},
                                             1);
        reader.reset(static_cast<CFlashRW*>(CreateRW("FLASH", tables)));
        ASSERT_NE(reader, nullptr);
        reader->SetDeviceId("sim:dev0");
        reader->SetImagePath("fw.img");
    }
    DeviceCommandInterface command = CommandTable();
    ImageInterface image{OpenImage, OpenItem, nullptr, ReadItem, CloseItem, CloseImage};
    ReaderTables tables{&command, &image};
    std::unique_ptr<CFlashRW, void (*)(CRWBase*)> reader{nullptr, ReleaseRW};
    uint8_t buffer[4096];
};

TEST_F(FlashRWTest, AllHexTextsAreSectorsAndOtherTextsNamePartitions) {
    struct Case {
        const char* text;
        long sector;  // -1: no read
        int images;   // image opened for a lookup
    } cases[] = {
        {"0", 0, 0},
        {"0x0", 0, 0},
        {"0x00000000", 0, 0},
        {"00", 0, 0},
        {"1f", 0x1f, 0},
        {"0XFFFFFFFF", -2, 0},
        {"bad", 0xbad, 0},
        {"boot", 0x800, 1},
        {"private", 0x4000, 1},
        {"Private", 0x4000, 1},
        {"missing", -1, 1},
        {"", -1, 0},
        {"0x", -1, 1},
        {"0x100000000", -1, 1},
        {"12 ", -1, 1},
        {"-1", -1, 1},
    };
    for (const Case& c : cases) {
        g_fake.calls.clear();
        g_fake.images_opened = 0;
        const int answer = reader->Read(c.text, 512, buffer);
        EXPECT_EQ(g_fake.images_opened, c.images) << c.text;
        if (c.sector == -1) {
            EXPECT_EQ(answer, -1) << c.text;
            EXPECT_TRUE(g_fake.calls.empty()) << c.text << ": no session without a start";
            continue;
        }
        const uint32_t sector = c.sector == -2 ? 0xFFFFFFFFu : uint32_t(c.sector);
        EXPECT_EQ(answer, 0) << c.text;
        EXPECT_EQ(g_fake.calls, (std::vector<std::string>{"create 8", "connect sim:dev0",
                                                          "read " + std::to_string(sector) + " 512",
                                                          "disconnect", "destroy"}))
            << c.text;
    }
    EXPECT_EQ(reader->Read(nullptr, 512, buffer), -1);
}

TEST_F(FlashRWTest, PartitionLookupAnswersTheFirstEntryAndItsSectorCount) {
    struct Case {
        const char* name;
        int answer;
        uint32_t address;
        int64_t size;
    } cases[] = {
        {"private", 0, 0x4000, 32768},
        {"PRIVATE", 0, 0x4000, 32768},
        {"big", 0, 0x9000, 7},
        {"neg", 0, 0x9100, int64_t(0xFFFFFFFF00000000ull)},
        {"keep", 0, 0x9200, (int64_t{255} << 32) | 1},
        {"nothere", -1, 0, 0},
    };
    for (const Case& c : cases) {
        uint32_t address = 0;
        int64_t size = 0;
        EXPECT_EQ(reader->GetPartitionAddr(c.name, &address, &size), c.answer) << c.name;
        EXPECT_EQ(address, c.address) << c.name;
        EXPECT_EQ(size, c.size) << c.name;
    }
}

TEST_F(FlashRWTest, AnImageWithoutItsMbrOrWithNoPartitionsFindsNothing) {
    uint32_t address = 0;
    int64_t size = 0;
    g_fake.image_opens = false;
    EXPECT_EQ(reader->GetPartitionAddr("boot", &address, &size), -1);
    g_fake.image_opens = true;
    g_fake.mbr.clear();
    EXPECT_EQ(reader->GetPartitionAddr("boot", &address, &size), -1);
    g_fake.mbr = vd::firmware::build_mbr({{"boot", "DISK", 1, 1}}, 1, 0);
    EXPECT_EQ(reader->GetPartitionAddr("boot", &address, &size), -1) << "a count of 0";
    g_fake.mbr = vd::firmware::build_mbr({{"boot", "DISK", 1, 1}}, 1);
    g_fake.mbr.resize(20);
    EXPECT_EQ(reader->GetPartitionAddr("boot", &address, &size), -1) << "an item shorter than its header";
    EXPECT_TRUE(g_fake.calls.empty());
}

TEST_F(FlashRWTest, AShortReadOrAFailedConnectFailsAfterTheSessionIsClosed) {
    g_fake.read_answer = 100;
    EXPECT_EQ(reader->Read("0", 512, buffer), -1);
    EXPECT_EQ(g_fake.calls.back(), "destroy");
    g_fake.read_answer = -1;
    EXPECT_EQ(reader->Read("0", 512, buffer), -1);
    g_fake.calls.clear();
    g_fake.connect_answer = -1;
    EXPECT_EQ(reader->Read("0", 512, buffer), -1);
    EXPECT_EQ(g_fake.calls, (std::vector<std::string>{"create 8", "connect sim:dev0", "destroy"}));
    g_fake.calls.clear();
    g_fake.connect_answer = 0;
    EXPECT_EQ(reader->Read("0", uint64_t{1} << 32, buffer), -1) << "4 GiB can never be read";
    EXPECT_EQ(reader->Read("0", 512, nullptr), -1);
    EXPECT_TRUE(g_fake.calls.empty());
}

TEST_F(FlashRWTest, WriteUsesAFelSessionAtTheByteAddress) {
    EXPECT_EQ(reader->Write("0x40000000", 64, buffer), 0);
    EXPECT_EQ(g_fake.calls, (std::vector<std::string>{"create 1", "connect sim:dev0", "write 1073741824 64",
                                                      "disconnect", "destroy"}));
}

TEST_F(FlashRWTest, CreationAndTextFields) {
    EXPECT_EQ(CreateRW("nand", tables), nullptr);
    EXPECT_EQ(CreateRW(nullptr, tables), nullptr);
    ReleaseRW(nullptr);
    EXPECT_EQ(reader->Reserved(), 1);
    const std::string fits(1023, 'd'), too_long(1024, 'd');
    EXPECT_EQ(reader->SetDeviceId(fits.c_str()), 0);
    EXPECT_EQ(reader->SetDeviceId(too_long.c_str()), -1);
    EXPECT_EQ(reader->SetImagePath(nullptr), -1);
    g_fake.calls.clear();
    EXPECT_EQ(reader->Read("0", 16, buffer), 0);
    EXPECT_EQ(g_fake.calls[1], "connect ") << "a refused text leaves the field empty";
}

}  // namespace
