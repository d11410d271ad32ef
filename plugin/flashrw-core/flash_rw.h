#pragma once
// The reader object of the test-case libraries: reads a range of device flash, given either as a
// hexadecimal sector address or as the name of a partition found in the MBR item of the firmware
// image. It reaches the device and the image only through the tables its library's Init stored.
//
// Calling order: CreateRW, SetDeviceId, SetImagePath, one or more Read, ReleaseRW. Each Read and
// Write opens and closes its own session, so the device is free between calls. One thread at a time.
#include <stdint.h>

#include <vd/device_command.h>
#include <vd/firmware_tables.h>
#include <vd/image.h>

// The host tables a reader works with.
struct ReaderTables {
    const DeviceCommandInterface* command = nullptr;
    const ImageInterface* image = nullptr;  // needed only for partition names
};

class CRWBase {
  public:
    CRWBase();
    virtual ~CRWBase() = default;
    virtual int Reserved() = 0;
    // Reads `size` bytes from the start given by `address` into `buffer`. 0, or -1.
    virtual int Read(const char* address, uint64_t size, void* buffer) = 0;
    // Writes `size` bytes of `data` to device memory at the start given by `address`. 0, or -1.
    virtual int Write(const char* address, uint64_t size, const void* data) = 0;
    // Copy the text, terminator included. 0; -1 (the field emptied) for NULL or a text of 1024
    // characters or more.
    virtual int SetDeviceId(const char* text);
    virtual int SetImagePath(const char* text);

  protected:
    char m_deviceId[1024];   // device interface path of the attached device
    char m_imagePath[1024];  // firmware image path
};

class CFlashRW : public CRWBase {
  public:
    explicit CFlashRW(const ReaderTables& tables) : m_tables(tables) {}
    int Reserved() override { return 1; }
    int Read(const char* address, uint64_t size, void* buffer) override;
    int Write(const char* address, uint64_t size, const void* data) override;

    // Looks the partition up in the image's MBR item (read afresh at every call): its start sector
    // and its length in sectors. The first entry whose name equals `name` ignoring case wins. 0, or
    // -1 when not found or the item cannot be read.
    int GetPartitionAddr(const char* name, uint32_t* address, int64_t* size);

  private:
    // The start sector for an address text: the text itself when all of it is hexadecimal (an
    // optional "0x" first), else the start of the partition it names. `partition_size` receives
    // the partition's length in sectors (0 for a number).
    bool ResolveAddress(const char* text, uint32_t* sector, int64_t* partition_size);

    ReaderTables m_tables;
    uint8_t m_mbr[VD_TABLE_BYTES];  // the last MBR item read by GetPartitionAddr
};

// "flash" (ignoring case) gives a new CFlashRW; any other text (or NULL) gives NULL.
CRWBase* CreateRW(const char* type, const ReaderTables& tables);
// Destroys a reader from CreateRW; NULL is ignored.
void ReleaseRW(CRWBase* reader);

// True when `text` is a hexadecimal number that fits 32 bits: an optional "0x" or "0X", then one
// or more hexadecimal digits and nothing else.
bool ParseHexAddress(const char* text, uint32_t* value);
