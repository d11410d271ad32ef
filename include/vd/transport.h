#pragma once
// FexTransportInterface: the table of the USB transport "Tambour", which moves bytes between the
// host and a device in FEL or FES mode.
//
// Device paths (under 128 bytes, the same string everywhere):
//   "sim:<name>"                     a simulated device served by vardo-devsim (sim/include/sim/sim_dir.h)
//   "/sys/bus/usb/devices/<sysname>" a real device (USB id c0de:efe8), opened through libusb
//
// Handles: every call passes the address of the caller's handle variable first. OpenFexDevice
// stores a non-zero handle there; CloseFexDevice closes it and sets the variable to NULL. A handle
// is a checked index into the module's table: a closed (stale) or made-up handle is refused with
// a non-zero result, never trusted. Several handles may be open on one device, and calls on
// different handles may run on different threads at once; calls on one handle are serialised.
// Closing a handle ends a transfer still pending on it (from another thread) at once, with a
// failure result.
//
// Results: 0 = success; any other value = failure (one of VD_FEX_ERR_*). No C++ exception ever
// leaves a call.
//
// Framing: each Fex_Send / Fex_Recv is one bulk transfer. A FEL request (SendFelRequest) is the
// 16-byte FesRequest to the device, the data phase (if any) as one transfer, then a 13-byte
// FesStatusBlock from the device ("VDUS", status 0) that the module checks; its bytes never reach
// the caller. An FES transaction is built by the caller from Fex_Send and Fex_Recv (vd/fex_wire.h).
#include <stdint.h>

#include "vd/fex_wire.h"

#ifdef __cplusplus
extern "C" {
#endif

// GUID text of the transport interface (GetInterface ignores its argument).
#define VD_TRANSPORT_INTERFACE_GUID "f3e88841-bb99-42a0-aff4-385e1f5c8f3a"

// A transport handle: opaque and pointer-sized; NULL = not open.
typedef void* FexHandle;

// Failure results of every slot.
enum {
    VD_FEX_OK = 0,
    VD_FEX_ERR_ARGUMENT = -1,   // NULL handle variable or buffer, bad path, length out of range
    VD_FEX_ERR_HANDLE = -2,     // not an open handle (stale, closed, made up)
    VD_FEX_ERR_NO_DEVICE = -3,  // no device behind the path, or it refused the open
    VD_FEX_ERR_IO = -4,         // the transfer failed (device error, stall, device gone)
    VD_FEX_ERR_SHORT = -5,      // the device sent fewer bytes than asked for
    VD_FEX_ERR_CLOSED = -6,     // the handle was closed while the transfer was pending
    VD_FEX_ERR_TIMEOUT = -7,    // the device did not answer within the transport's time-out
    VD_FEX_ERR_STATUS = -8,     // a FEL request's status block was missing, malformed or non-zero
    VD_FEX_ERR_NO_MEMORY = -9,  // the handle table is full or memory ran out
};

// TransmitFexData flag: the direction of the one transfer.
enum { VD_FEX_TRANSMIT_TO_DEVICE = 0, VD_FEX_TRANSMIT_FROM_DEVICE = 1 };

typedef struct FexTransportInterface FexTransportInterface;
struct FexTransportInterface {
    // Slot 0: opens the device behind `device_path` and stores a new non-zero handle in *handle.
    // On failure *handle is left NULL. The variable's old value is not looked at.
    int (*OpenFexDevice)(FexHandle* handle, const char* device_path);
    // Slot 1: closes *handle and sets *handle to NULL; a transfer pending on it on another thread
    // ends at once with VD_FEX_ERR_CLOSED. A stale handle gives VD_FEX_ERR_HANDLE.
    int (*CloseFexDevice)(FexHandle* handle);
    // Slot 2: reserved, never called (NULL).
    void* reserved2;
    // Slot 3: sends `length` bytes as one bulk transfer to the device. *count (when non-NULL)
    // receives the bytes sent. A simulated device does not acknowledge each send: a send it took
    // short or stalled on is reported by the next Fex_Recv or a later Fex_Send on the handle, so
    // callers end every exchange with a receive (FES transactions and FEL requests do).
    int (*Fex_Send)(FexHandle* handle, const void* buffer, uint32_t length, uint32_t* count);
    // Slot 4: receives exactly `length` bytes from the device in one bulk transfer; fewer is a
    // failure (VD_FEX_ERR_SHORT). *count (when non-NULL) receives the bytes that arrived.
    int (*Fex_Recv)(FexHandle* handle, void* buffer, uint32_t length, uint32_t* count);
    // Slot 5: one transfer of `length` bytes: to the device for VD_FEX_TRANSMIT_TO_DEVICE, from it
    // (exactly `length` bytes) for any other flag.
    int (*TransmitFexData)(FexHandle* handle, void* buffer, uint32_t length, int flag);
    // Slot 6: one FEL request (16 bytes, vd/fex_wire.h) with its data phase: `length` bytes from
    // `buffer` to the device for FEX_CMD_fel_down, from the device into `buffer` for FEX_CMD_fel_up
    // and FEX_CMD_common_verify, none for FEX_CMD_fel_run (buffer may then be NULL). `length` is
    // at most VD_FEX_MAX_PIECE. Succeeds only when the device's status block says success.
    int (*SendFelRequest)(FexHandle* handle, const void* request, void* buffer, uint32_t length);
};

// The signature of the module's export `GetInterface` (its argument is ignored; NULL is fine).
//   VD_EXPORT const FexTransportInterface* GetInterface(const void* guid_text);
typedef const FexTransportInterface* (*FexTransportGetInterfaceFn)(const void* guid_text);

#ifdef __cplusplus
}
#endif
