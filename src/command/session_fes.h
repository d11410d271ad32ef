#pragma once
// CSessionFes: the FES session, which reads and writes flash in 512-byte sectors with FES
// transactions (command block, optional data phase, status block), and CSessionDram, which reads and
// writes device memory by byte address the same way.
#include "session_fex.h"

namespace vd::command {

// Step codes of FesTran: a failure before or after the transport calls. A failed transfer answers -1.
enum FesStep : int {
    kFesStepNoBufferDown = 53,      // 0x206 without a buffer
    kFesStepNoBufferUp = 68,        // 0x207
    kFesStepNoBufferVerify = 85,    // 0x20C, 0x20D, 0x214
    kFesStepNoBufferStorage = 100,  // 0x209
    kFesStepNoBufferProbe = 113,    // 0x20E
    kFesStepUnknownCommand = 133,   // a code this session does not send
    kFesStepBadStatus = 146,        // the status block is missing its signature or is not 0
};

class CSessionFes : public CSessionFex {
  public:
    int GetType() const override { return kSessionFes; }
    int Connect(const char* devicePath, int flag) override;
    int Read(uint32_t sector, uint32_t length, void* buffer) override;
    int Write(uint32_t sector, uint32_t length, const void* buffer) override;

    // Slot 15: a burn of the image through the download library; its result, or -1.
    virtual int Burn(const char* imagePath, uint32_t workMode, uint32_t nextWork, uint32_t downloadBitmap);
    // Slot 16: the next-work command (0x20F, a = 8, b = mode). 0 / -1.
    virtual int NextWork(uint32_t mode);

    // One FES transaction. The buffer and the command code are checked before anything is sent: a
    // missing buffer or a code this session does not send answers its step code with nothing sent.
    // Then 0, -1 for a failed transfer, or kFesStepBadStatus.
    int FesTran(const FesRequest& request, void* buffer, uint32_t length);

    bool flashOn() const { return m_flashOn; }

  protected:
    // The piece loop shared by flash and DRAM transfers: pieces of at most 64 KiB, the finish bit in
    // the last one, `a` advanced by piece / 512 (sector addressing) or by the piece (byte addressing).
    int transferPieces(uint16_t command, uint32_t address, uint32_t length, uint8_t* buffer, uint32_t tag);

  private:
    bool m_flashOn = false;
};

class CSessionDram : public CSessionFes {
  public:
    // A DRAM session reports the FES type: it is an FES session addressing memory by byte.
    int GetType() const override { return kSessionFes; }
    int Read(uint32_t address, uint32_t length, void* buffer) override;
    int Write(uint32_t address, uint32_t length, const void* buffer) override;
};

}  // namespace vd::command
