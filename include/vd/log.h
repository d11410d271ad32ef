#pragma once
// LogInterface: the table of the log module "Gimlet". Every call passes the address of the
// caller's own table variable first; a module logs only while that variable is non-NULL.
#include <errno.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct LogInterface LogInterface;
struct LogInterface {
    // Slot 0: names the caller's component; either text position may hold the name
    // (some callers pass NULL first). Result ignored.
    int (*InitLog)(const LogInterface** self, const char* component, const char* other);
    void* reserved1;  // slot 1: never called
    void* reserved2;  // slot 2: never called
    // Slot 3: writes one whole line: level (1 info, 3 error, 5 fatal), a tag ("INFO", "E(errno)",
    // "F(errno)"), the source file name, line, function name and a printf format. Result ignored.
    int (*WriteLog)(const LogInterface** self, int level, const char* tag, const char* file, int line,
                    const char* function, const char* format, ...) __attribute__((format(printf, 7, 8)));
};

typedef const LogInterface* (*LogGetInterfaceFn)(const void* unused);

enum { VD_LOG_INFO = 1, VD_LOG_ERROR = 3, VD_LOG_FATAL = 5 };

#ifdef __cplusplus
}
#endif

// Writes one log line through the caller's table variable `var` when it is set. The tag is made
// here: "INFO" for level 1, "E(n)"/"F(n)" with the last system error for levels 3 and 5.
#define VD_LOG(var, level, file, function, ...)                                                          \
    do {                                                                                                 \
        if (var) {                                                                                       \
            char vd_log_tag_[24];                                                                        \
            int vd_log_err_ = errno;                                                                     \
            if ((level) == VD_LOG_INFO)                                                                  \
                snprintf(vd_log_tag_, sizeof vd_log_tag_, "INFO");                                       \
            else                                                                                         \
                snprintf(vd_log_tag_, sizeof vd_log_tag_, "%c(%d)", (level) >= VD_LOG_FATAL ? 'F' : 'E', \
                         vd_log_err_);                                                                   \
            (var)->WriteLog(&(var), (level), vd_log_tag_, (file), __LINE__, (function), __VA_ARGS__);    \
        }                                                                                                \
    } while (0)
