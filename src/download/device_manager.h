#pragma once
// Opening and closing the device through the USB transport, and the FEL command layer: memory
// writes, reads and runs, each one FEL request. Results are -1 on failure.
#include <stdint.h>

#include "priv_info.h"
#include "vd/transport.h"

namespace vd::tools {

enum FelDirection { FEL_WRITE = 0, FEL_READ = 1 };

// One request of 1 to 65,536 bytes; the length on success.
int _cmd_fel_down(const FexTransportInterface* efex, FexHandle* handle, FelDirection direction, void* buffer,
                  uint32_t address, uint32_t length);
// Any length, in pieces of 65,536 bytes; the total length on success.
int64_t cmd_fel_down(const FexTransportInterface* efex, FexHandle* handle, void* buffer, uint32_t address,
                     uint64_t length, FelDirection direction);
int64_t cmd_fel_write(const FexTransportInterface* efex, FexHandle* handle, const void* buffer,
                      uint32_t address, uint64_t length);
int64_t cmd_fel_read(const FexTransportInterface* efex, FexHandle* handle, void* buffer, uint32_t address,
                     uint64_t length);
int cmd_fel_run(const FexTransportInterface* efex, FexHandle* handle, uint32_t address);

int dev_manager_open_raw_dev(const FexTransportInterface* efex, const char* path, FexHandle* handle);
int dev_manager_close_raw_dev(const FexTransportInterface* efex, FexHandle* handle);

// The FES device of a burn, kept in the per-run record (kind 2 of the device manager).
int dev_manager_open_fes_dev(PrivInfo* info, const TOOL_THREAD_PARA_t* block);
int dev_manager_close_fes_dev(PrivInfo* info);

}  // namespace vd::tools
