#pragma once
// DeviceCommandInterface: the 21-slot table of the device command library "VardoCommand", every
// module's access to a device on USB. Its export GetInterface ignores its argument and returns the
// one static table; callers use the slots by position.
//
// Sessions: CreateSession hands out an opaque session pointer that the caller owns until
// DestroySession. Every slot that takes a session answers -1 at once for NULL and for a pointer that
// is not a live session of this library (never created, or already destroyed).
//
// Results: 0 or a byte count = success, -1 = failure, -2 = not supported by the slot or the session;
// the FES step codes never leave the library. Lengths above INT32_MAX are refused (-1), and so are
// texts that do not fit the field they are copied into (device path 1023 characters, image path
// 259). Slots may be called from any thread; all device traffic is serialised by the library's
// transport lock. No C++ exception leaves a slot.
#include <stdint.h>

#include "vd/fex_wire.h"  // DeviceStatus
#include "vd/image.h"
#include "vd/transport.h"

#ifdef __cplusplus
extern "C" {
#endif

// GUID text under which the module table of the main program lists the library.
#define VD_DEVICE_COMMAND_GUID "BAC8ADEF-796F-473E-851E-03DF5CEC19A6"

// Session types of CreateSession.
enum {
    VD_SESSION_TYPE_EFEX = 1,  // FEL session: device memory in FEL requests, byte addresses
    VD_SESSION_TYPE_EFES = 8,  // FES session: flash in 512-byte sectors
    VD_SESSION_TYPE_DRAM = 16  // DRAM session: device memory over FES, byte addresses
};

// The outcome of a test program (FelExecute): `values` are the 64 result values read back, `count`
// is 1 after "DRAM", 32 after "ERAM" and 4 otherwise, `result` the result word read back (0 when the
// wait timed out). Runs on the thread that called FelExecute, before it returns.
typedef void (*ExecuteResultCallback)(const uint32_t* values, int count, uint32_t result);

typedef struct DeviceCommandInterface {
    // Slot 0: takes the transport and image tables; a NULL one is loaded by name ("Tambour.dll",
    // "Mortise64.dll"). Also loads the log module from the program directory. Always 0.
    int (*Init)(const FexTransportInterface* transport, const ImageInterface* image);
    // Slots 1-4: reserved; answer -2.
    int (*Reserved1)(void);
    int (*Reserved2)(void);
    int (*Reserved3)(void);
    int (*Reserved4)(void);
    // Slot 5: a new session of type 1, 8 or 16; NULL for any other type.
    void* (*CreateSession)(int type);
    // Slot 6: destroys a session (closing its device); NULL and unknown pointers are ignored.
    void (*DestroySession)(void* session);
    // Slot 7: opens the device and sends one verify request; the int is ignored. 0 / -1.
    int (*Connect)(void* session, const char* device_path, int ignored);
    // Slot 8: closes the device; 0.
    int (*Disconnect)(void* session);
    // Slot 9: one raw transfer to the device; `flag` is passed on. 0 / -1.
    int (*Send)(void* session, const void* buffer, uint32_t length, int flag);
    // Slot 10: one raw transfer of exactly `length` bytes from the device. 0 / -1.
    int (*Recv)(void* session, void* buffer, uint32_t length);
    // Slot 11: kind 1 stores `text` as the library image path (at most 259 characters; a longer
    // one is refused and not stored). The session is ignored. Always -2.
    int (*SetParam)(void* session, int kind, const char* text);
    // Slot 12: reads `length` bytes at `address` (FEL and DRAM: byte address; FES: sector). Bytes
    // read, or -1.
    int (*Read)(void* session, uint32_t address, uint32_t length, void* buffer);
    // Slot 13: writes `length` bytes at `address`, as Read. Bytes written, or -1.
    int (*Write)(void* session, uint32_t address, uint32_t length, const void* buffer);
    // Slot 14: starts the code at `address` (FEL session). 0 / -1.
    int (*Run)(void* session, uint32_t address);
    // Slot 15: switches the device at `device_path` from FEL to FES with the image's download
    // library. 0 / -1.
    int (*Fel2Fes)(const char* device_path, const ImageInterface* image, const char* image_path);
    // Slot 16: runs a test program in FEL mode with its parameter file (NULL = none); `timeout_ms` 0
    // waits without limit. 0 = the test passed, -1 otherwise. A NULL callback is allowed.
    int (*FelExecute)(const char* device_path, const char* program_path, const char* parameter_path,
                      int timeout_ms, ExecuteResultCallback callback);
    // Slot 17: burns the image through an FES or DRAM session: the download library's result
    // (0 = success), -1 when it could not run, -2 for a FEL session.
    int (*Burn)(void* session, const ImageInterface* image, const char* image_path, uint32_t work_mode,
                uint32_t next_work, uint32_t download_bitmap);
    // Slot 18: the device's 32-byte verify reply (NULL = not wanted). 0 / -1. The reply is not
    // checked; callers read its mode word and hardware id.
    int (*GetDeviceStatus)(const char* device_path, DeviceStatus* status);
    // Slot 19: the FES next-work command with work mode 8 and `mode`. 0 / -1.
    int (*NextWork)(const char* device_path, uint32_t mode);
    // Slot 20: NextWork(device_path, 4): returns a device in FES to FEL.
    int (*JumpToFel)(const char* device_path);
} DeviceCommandInterface;

// The signature of the module's export `GetInterface` (its argument is ignored; NULL is fine).
//   VD_EXPORT const DeviceCommandInterface* GetInterface(const void* guid_text);
typedef const DeviceCommandInterface* (*DeviceCommandGetInterfaceFn)(const void* guid_text);

#ifdef __cplusplus
}  // extern "C"
static_assert(sizeof(DeviceCommandInterface) == 21 * sizeof(void*), "21 slots");
#endif
