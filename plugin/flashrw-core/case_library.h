#pragma once
// What the three test-case libraries share beside the reader object: the host tables their Init
// keeps and the information record their GetInfo answers.
#include <vd/plugin.h>

#include "flash_rw.h"

// The four host tables a test-case library's Init is given (the fifth is never given to one).
struct CaseHostTables {
    const HostUiInterface* ui = nullptr;
    const DeviceCommandInterface* command = nullptr;
    const DeviceListInterface* devices = nullptr;
    const ImageInterface* image = nullptr;

    void Keep(const HostUiInterface* u, const DeviceCommandInterface* c, const DeviceListInterface* d,
              const ImageInterface* i) {
        ui = u, command = c, devices = d, image = i;
    }
    // The tables a reader object works with.
    ReaderTables Reader() const { return ReaderTables{command, image}; }
};

// The texts of a library's information record.
struct CaseInfoTexts {
    const char* author;
    const char* date;
    const char* description;
    const char* guid;
    const char* module;
    const char* stage;
};

// GetInfo's work: the record zeroed, the texts cut to fit, stop_enable 0. 0, or -1 for NULL.
int FillCaseInfo(PluginInfo* info, const CaseInfoTexts& texts);
