#pragma once
// The MBR lister's case logic: reads the MBR from the start of the device's flash and hands its
// partitions to the runner's list tab.
#include <vd/host_ui.h>
#include <vd/plugin.h>

#include <string>

#include "flash_rw.h"

class CUIEventManager {
  public:
    // What one run works with, copied from the run block when the run starts.
    struct Job {
        std::string device_name;
        std::string image_path;
        ResultCallback callback = nullptr;
        ReaderTables tables;
    };
    // Reads the first 32 sectors, lists them (with a callback) and shows the outcome.
    static void RWThead_s(const Job& job);
    // The header record and one record for each partition of `mbr` (16,384 bytes).
    static void SendList(const uint8_t* mbr, ResultCallback callback);
    // Fills one data row of the list from a partition entry.
    static void FillRow(const MbrPartition* partition, ListTabRecord* record);
};
