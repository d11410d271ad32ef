#pragma once
// The test-case store: one folder per platform below "<program dir>/functions/base/", each with its
// case table Config.ini (one section per case), the case libraries and one property file per case;
// and the scan of the "ALL" folder's libraries for their PluginInfo. Everything here runs on the UI
// thread; the run thread works on values copied out of it.
#include <functional>
#include <string>
#include <vector>

#include "vd/plugin.h"

namespace runner {

// Keys of a case section of Config.ini (spelled as the store has them).
#define RUNNER_KEY_CASENAME "casename"
#define RUNNER_KEY_DLLPATH "dllpath"
#define RUNNER_KEY_PROPERTYFILE "properfyfilepath"
#define RUNNER_KEY_PLATFORM "platformname"
#define RUNNER_CASE_TABLE "Config.ini"
#define RUNNER_PLATFORM_ALL "ALL"

// A library file of a platform folder and, when the last scan could query it, its information.
struct LibraryEntry {
    std::string name;
    bool has_info = false;
    PluginInfo info{};
};

// The fields of one case section.
struct CaseFields {
    std::string casename;          // 100 bytes in the table's reader
    std::string dllpath;           // 260
    std::string properfyfilepath;  // 260
    std::string platformname;      // 100
};

// What the add/modify dialog and the remove request hand to ApplyCaseChange.
struct TestCaseRecord {
    std::string case_name;
    std::string section_name;  // the same name
    std::string platform;
    std::string property_path;  // a full path, a bare file name or ""
    std::string library_path;   // a full path or a bare file name
    std::string previous_name;  // modify only: the case's name when the dialog opened
};

enum CaseChangeMode { kCaseRemove = 0, kCaseAdd = 1, kCaseModify = 2 };

class CaseStore {
  public:
    // Hooks into the page: empty the property pane; release the library of the last run.
    std::function<void()> clear_property_pane;
    std::function<void()> release_last_library;

    // "<program dir>/functions/base/" and a platform folder below it (with a trailing '/').
    static std::string Root();
    static std::string PlatformFolder(const std::string& platform);
    static std::string CaseTable(const std::string& platform);
    // "<program dir>/config/global.ini", section "global": PlatForm, TestCase, FilePath.
    static std::string GlobalIni();

    // Fills the section names and property rows from an INI file (every section but "global");
    // answers their number (0 for a missing file).
    int ReadSectionList(const std::string& file);
    const std::vector<std::string>& Sections() const { return sections_; }
    const std::vector<tag_CONTROLINFO>& Rows() const { return rows_; }
    void ClearSections() {
        sections_.clear();
        rows_.clear();
    }

    // The sub-folders of the root, in name order; -1 when the root cannot be searched.
    static int ListPlatforms(std::vector<std::string>& list);
    // The library files of a folder, in name order: files whose name holds ".so" after its first
    // character. Sub-folders are not searched (their files could not be loaded from the folder).
    static int ListLibraryFiles(const std::string& folder, std::vector<std::string>& list);

    // Scans the libraries of "ALL": loads each, asks its GetInfo and unloads it again. A library
    // that cannot be queried gets no information and the scan goes on. 0 when every library was
    // queried, else -1.
    int GetPluginInfo();
    const std::vector<LibraryEntry>& Libraries() const { return libraries_; }
    // The entry of a library name with information, or NULL.
    const LibraryEntry* InfoOf(const std::string& library) const;

    // Reads the case section `section` of the "ALL" table into the selected-case fields; a missing
    // table leaves them as they were.
    void ReadSelectedCase(const std::string& section);
    const CaseFields& Selected() const { return selected_; }

    // Add, modify or remove a case, with the checks, copies and messages that go with them.
    int ApplyCaseChange(int mode, const TestCaseRecord& record);

  private:
    int RemoveCase(const std::string& folder, const TestCaseRecord& record);
    int CheckNewCase(const TestCaseRecord& record, const std::string& table);
    int AddCase(const std::string& folder, const TestCaseRecord& record, const std::string& library_file);
    int ModifyCase(const std::string& folder, const TestCaseRecord& record, std::string library_file);
    int ModifyProperty(const std::string& folder, const TestCaseRecord& record, std::string& stored);
    int ModifyLibrary(const std::string& folder, const TestCaseRecord& record, std::string& library_file);
    // True when a case section other than `except` names `file` as its library.
    static bool OtherCaseUsesLibrary(const std::string& table, const std::string& file,
                                     const std::string& except);

    std::vector<std::string> sections_;
    std::vector<tag_CONTROLINFO> rows_;
    std::vector<LibraryEntry> libraries_;
    CaseFields selected_;
};

// Reads one case section of a table.
CaseFields ReadCaseFields(const std::string& table, const std::string& section);

// A message box without owner window; answers the button chosen.
int ShowMessage(const std::string& text, const char* caption, unsigned type = 0);

}  // namespace runner
