// The table itself: session factory, reserved slots, SetParam, and the refusal of session pointers
// that are not live.
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "command_fixture.h"

namespace vd::command::test {
namespace {

using CommandTableTest = CommandTest;

TEST_F(CommandTableTest, CreateSessionMakesTheThreeTypesAndRefusesOthers) {
    struct Case {
        int type;
        bool made;
        const char* name;
    };
    for (const Case& c : {Case{1, true, "SESSION_TYPE_EFEX"}, Case{8, true, "SESSION_TYPE_EFES"},
                          Case{16, true, "SESSION_TYPE_DRAM"}, Case{2, false, "type:[]"},
                          Case{0, false, "type:[]"}, Case{-1, false, "type:[]"}}) {
        log.clear();
        void* session = cmd->CreateSession(c.type);
        EXPECT_EQ(session != nullptr, c.made) << c.type;
        EXPECT_TRUE(log.contains("create session addr:")) << c.type;
        EXPECT_TRUE(log.contains(c.name)) << c.type;
        cmd->DestroySession(session);
    }
}

TEST_F(CommandTableTest, ReservedSlotsAnswerNotSupported) {
    EXPECT_EQ(cmd->Reserved1(), -2);
    EXPECT_EQ(cmd->Reserved2(), -2);
    EXPECT_EQ(cmd->Reserved3(), -2);
    EXPECT_EQ(cmd->Reserved4(), -2);
}

TEST_F(CommandTableTest, SetParamStoresTheImagePathOnlyForKindOneAndOnlyWhenItFits) {
    EXPECT_EQ(cmd->SetParam(nullptr, 1, "/images/a.img"), -2);
    EXPECT_EQ(imagePath(), "/images/a.img");
    EXPECT_EQ(cmd->SetParam(nullptr, 2, "/images/b.img"), -2);
    EXPECT_EQ(imagePath(), "/images/a.img");

    std::string longest(259, 'p');
    EXPECT_EQ(cmd->SetParam(nullptr, 1, longest.c_str()), -2);
    EXPECT_EQ(imagePath(), longest);
    std::string tooLong(260, 'q');
    EXPECT_EQ(cmd->SetParam(nullptr, 1, tooLong.c_str()), -2);
    EXPECT_EQ(imagePath(), longest) << "a path that does not fit is refused, never cut";
    EXPECT_EQ(cmd->SetParam(nullptr, 1, nullptr), -2);
    EXPECT_EQ(imagePath(), longest);
}

// Every slot that takes a session, called with the pointer under test; each must answer -1.
void expectEverySessionSlotRefuses(const DeviceCommandInterface* cmd, void* session) {
    uint8_t buffer[16] = {};
    EXPECT_EQ(cmd->Connect(session, kDevicePath, 0), -1);
    EXPECT_EQ(cmd->Disconnect(session), -1);
    EXPECT_EQ(cmd->Send(session, buffer, sizeof buffer, 0), -1);
    EXPECT_EQ(cmd->Recv(session, buffer, sizeof buffer), -1);
    EXPECT_EQ(cmd->Read(session, 0, sizeof buffer, buffer), -1);
    EXPECT_EQ(cmd->Write(session, 0, sizeof buffer, buffer), -1);
    EXPECT_EQ(cmd->Run(session, 0), -1);
    EXPECT_EQ(cmd->Burn(session, nullptr, "/x.img", 8, 2, 0), -1);
}

TEST_F(CommandTableTest, SessionPointersThatAreNotLiveAreRefusedWithoutDeviceTraffic) {
    expectEverySessionSlotRefuses(cmd, nullptr);

    int notASession = 0;
    expectEverySessionSlotRefuses(cmd, &notASession);

    void* destroyed = cmd->CreateSession(1);
    ASSERT_EQ(cmd->Connect(destroyed, kDevicePath, 0), 0);
    cmd->DestroySession(destroyed);
    EXPECT_EQ(transport->openHandles(), 0) << "destroying a connected session closes its handle";
    device->ClearTranscript();
    expectEverySessionSlotRefuses(cmd, destroyed);
    EXPECT_TRUE(device->Transcript().empty());

    cmd->DestroySession(nullptr);
    cmd->DestroySession(&notASession);
    cmd->DestroySession(destroyed);  // a second destroy is ignored
}

TEST_F(CommandTableTest, BurnRefusesAFelSessionAndLeavesTheImagePathOfARefusedCall) {
    ASSERT_EQ(cmd->SetParam(nullptr, 1, "/kept.img"), -2);
    EXPECT_EQ(cmd->Burn(nullptr, nullptr, "/other.img", 8, 2, 0x10000000), -1);
    EXPECT_EQ(imagePath(), "/kept.img");

    void* fel = cmd->CreateSession(1);
    EXPECT_EQ(cmd->Burn(fel, nullptr, "/other.img", 8, 2, 0x10000000), -2);
    EXPECT_EQ(imagePath(), "/kept.img");
    cmd->DestroySession(fel);

    void* fes = cmd->CreateSession(8);
    std::string tooLong(300, 'i');
    EXPECT_EQ(cmd->Burn(fes, nullptr, tooLong.c_str(), 8, 2, 0), -1);
    EXPECT_EQ(imagePath(), "/kept.img");
    cmd->DestroySession(fes);
}

TEST_F(CommandTableTest, Fel2FesRefusesAnImagePathThatDoesNotFitBeforeTouchingTheDevice) {
    std::string tooLong(260, 'i');
    EXPECT_EQ(cmd->Fel2Fes(kDevicePath, nullptr, tooLong.c_str()), -1);
    EXPECT_EQ(cmd->Fel2Fes(kDevicePath, nullptr, nullptr), -1);
    EXPECT_EQ(transport->opens(), 0);
}

TEST_F(CommandTableTest, OneCallOperationsFailCleanlyWhenTheDeviceIsMissing) {
    DeviceStatus status;
    EXPECT_EQ(cmd->GetDeviceStatus("sim:absent", &status), -1);
    EXPECT_TRUE(log.contains("failed to connect, dev path=sim:absent"));
    EXPECT_EQ(cmd->NextWork("sim:absent", 4), -1);
    EXPECT_EQ(cmd->JumpToFel("sim:absent"), -1);
    EXPECT_EQ(cmd->FelExecute("sim:absent", "/nonexistent.bin", nullptr, 0, nullptr), -1);
    EXPECT_EQ(cmd->Fel2Fes("sim:absent", nullptr, "/x.img"), -1);
    EXPECT_TRUE(log.contains("failed to connect device :sim:absent"));
    EXPECT_EQ(transport->openHandles(), 0);
}

TEST_F(CommandTableTest, InitWithBothTablesLoadsNeitherModuleAndStoresThem) {
    static const ImageInterface image = {};
    EXPECT_EQ(cmd->Init(transport->table(), &image), 0);
    EXPECT_EQ(transportTable(), transport->table());
    EXPECT_EQ(imageTable(), &image);
    std::ifstream maps("/proc/self/maps");
    std::string all((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all.find("/Tambour.so"), std::string::npos);
    EXPECT_EQ(all.find("/Mortise64.so"), std::string::npos);

    static const FexTransportInterface other = {};
    EXPECT_EQ(cmd->Init(&other, &image), 0);
    EXPECT_EQ(transportTable(), &other) << "a later Init replaces the tables";
}

TEST_F(CommandTableTest, Fel2FesAndBurnUseThePathOfTheirOwnCall) {
    ASSERT_EQ(cmd->SetParam(nullptr, 1, "/set.img"), -2);
    // No image table: the switch fails after it has taken its path, with nothing written.
    EXPECT_EQ(cmd->Fel2Fes(kDevicePath, nullptr, "/switch.img"), -1);
    EXPECT_EQ(imagePath(), "/switch.img");
    EXPECT_EQ(imageTable(), nullptr);

    void* fes = cmd->CreateSession(8);
    ASSERT_EQ(cmd->Connect(fes, kDevicePath, 0), 0);
    EXPECT_EQ(cmd->Burn(fes, nullptr, "/burn.img", 8, 2, 0x10000000), -1);
    EXPECT_EQ(imagePath(), "/burn.img");
    cmd->DestroySession(fes);
    EXPECT_EQ(transport->openHandles(), 0);
}

}  // namespace
}  // namespace vd::command::test
