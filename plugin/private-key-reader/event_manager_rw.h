#pragma once
// The private key reader's case logic: finds the "private" partition in the device's MBR, reads
// it, has the file-system module extract its key folder into the KEY folder and hands the ".txt"
// keys over as text.
#include <stdint.h>

#include <vd/file_system.h>
#include <vd/plugin.h>

#include <string>
#include <vector>

#include "flash_rw.h"

class CEventManagerRW {
  public:
    ~CEventManagerRW();
    // Loads the file-system module from the program directory and keeps its table. 0, or -1 after
    // the box that says the case's plug-in is missing.
    int Initialize();
    // Reads context->read_size bytes from context->start_address into `buffer`. 0, or -1.
    int ReadData(RunContext* context, std::vector<uint8_t>* buffer);
    // The whole run; the result goes to `callback` under the text tab.
    void Run(RunContext* context, ResultCallback callback);

    void SetTables(const ReaderTables& tables) { m_tables = tables; }
    // The key folder of this user ("" when the private folder is unavailable).
    static std::string KeyFolder();

  private:
    bool MallocReadData(int32_t size, std::vector<uint8_t>* buffer);
    // Writes the partition to a private temporary file, extracts the key folder, removes the file.
    bool ExtractKeys(const std::vector<uint8_t>& partition, const std::string& key_folder);
    // "name:content\r\n" for every ".txt" key (deleted once read), in name order.
    std::string CollectKeys(const std::string& key_folder);

    ReaderTables m_tables;
    void* m_module = nullptr;
    const FileSystemInterface* m_fs = nullptr;
    char m_start[16] = {};  // the partition's start text the run block points at
};
