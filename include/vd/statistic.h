#pragma once
// StatisticInterface: the table of the usage statistics module "statistic", which reports the start of
// the program to the tool server.
//
// The tool server's host name is a setting of the main program: the key "toolserver" of section
// "global" in config/global.ini, empty by default. With an empty host name nothing is ever sent.
//
// A report is one HTTP/1.0 POST of a form ("application/x-www-form-urlencoded") to
// http://<host>:<port>/statistic/appstart with the fields category, app_id, app_name and version
// (UTF-8, percent-encoded). It is sent from a thread of the module, never the caller's, and given up
// after the time-out; the server's answer is read for the log and otherwise ignored.
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// The GUID text under which the plug-in centre hands out this table (module "statistic.dll").
#define VD_STATISTIC_GUID "CFBC0DBC-C46B-4081-BE42-069DD706B31E"
// Where the main program keeps the tool server's host name.
#define VD_STATISTIC_HOST_SECTION "global"
#define VD_STATISTIC_HOST_KEY "toolserver"

// The start record (384 bytes, no pointers); each text NUL-terminated.
typedef struct AppStartRecord {
    char app_id[128];    // GUID text of the program
    char app_name[128];  // the program's shown name
    char version[128];   // version text, "V1.1.0"
} AppStartRecord;

typedef struct StatisticInterface {
    // Slot 0: sets where reports go: a category ("tool"), the server's host name (a name or a
    // numeric address; NULL or "" = send nothing), its TCP port (1..65535) and the time-out of one
    // report in tenths of a second (50 = 5 s; <= 0 takes 5 s; at most 10 minutes). May be called
    // again to change them. 0 when reports will be sent, 1 when reporting is off (no host), -1 for a
    // bad argument (reporting is then off).
    int (*OpenStatistic)(const char* category, const char* host, int port, int timeout_tenths);
    void* reserved[3];  // slots 1 to 3: never called
    // Slot 4: queues the report of a program start and returns at once; the record is copied during
    // the call. 0 when queued, 1 when reporting is off, -1 for a NULL record or a full queue.
    int (*ReportAppStart)(const AppStartRecord* record);
} StatisticInterface;

// The export "GetInterface"; the argument is ignored.
typedef const StatisticInterface* (*StatisticGetInterfaceFn)(const void* unused);

#ifdef __cplusplus
}
static_assert(sizeof(AppStartRecord) == 384);
static_assert(offsetof(AppStartRecord, app_name) == 128);
static_assert(offsetof(AppStartRecord, version) == 256);
static_assert(offsetof(StatisticInterface, ReportAppStart) == 4 * sizeof(void*), "ReportAppStart is slot 4");
#else
_Static_assert(sizeof(AppStartRecord) == 384, "AppStartRecord layout");
#endif
