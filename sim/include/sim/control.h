#pragma once
// Control requests of a served device (one text line each; numbers decimal or 0x-hex). The
// answer's first line is "ok" or "error <reason>", then the request's own lines.
//
//   status                              present, mode, flash-on, keys-erased, next-work, chunks
//   transcript                          one line per entry (sim/transcript.h FormatEntry)
//   clear-transcript
//   fault KIND [at=N] [phase=P] [count=N]   KIND: refuse-open fail short bad-signature bad-status
//                                           stall unplug; P: auto command data status
//   clear-faults
//   unplug [back=MS] [mode=fel|fes]     leave the bus (and come back after MS)
//   plug [mode=fel|fes]                 come (back) on the bus
//   set KEY VALUE                       storage-type secure-type flash-sectors uboot-blk
//                                       verify-pending hardware-id
//   read-mem ADDRESS LENGTH             hex bytes (LENGTH at most 1 MiB)
//   write-mem ADDRESS HEX
//   read-flash BYTE-OFFSET LENGTH       hex bytes (LENGTH at most 1 MiB)
//   write-flash BYTE-OFFSET HEX
//   flash-sum BYTE-OFFSET LENGTH        the device checksum of the range
//   tagged mbr|boot0|boot1|erase-flag   hex bytes of the tagged buffer
#include <string>

#include "sim/device.h"

namespace vd::sim {

std::string HandleControl(Device& device, const std::string& request);

}  // namespace vd::sim
