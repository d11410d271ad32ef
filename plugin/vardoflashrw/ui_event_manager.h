#pragma once
// The flash reader's case logic: the case's property rows and the read they describe.
#include <stdint.h>

#include <vd/plugin.h>

#include <string>
#include <vector>

#include "flash_rw.h"

class CUIEventManager {
  public:
    // Reads the rows of the case property file at `ini_path` (every section but "global") and
    // points the run's start address, read size and save path at the values of its "edit" rows.
    // The rows stay (and so the pointers stay valid) until the next call.
    void ParseProperties(RunContext* context);
    // Reads what the context describes into the save file or, without one, to the result callback.
    void RWThead_s(RunContext* context, ResultCallback callback, const ReaderTables& tables);

    const std::vector<tag_CONTROLINFO>& rows() const { return m_rows; }

  private:
    // A zeroed buffer of the read size for the result callback, or false after the size box.
    bool MallocReadData(int32_t size, std::vector<uint8_t>* buffer);

    std::vector<tag_CONTROLINFO> m_rows;
};

// The read-size rule of a property value: its leading decimal digits (0 when none), kept within
// the int range.
int32_t LeadingDecimal(const char* text);
// The section names of an INI file in file order (all of them, however long the list).
std::vector<std::string> IniSectionNames(const char* path);
