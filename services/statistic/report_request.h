#pragma once
// The bytes of one start report: an HTTP/1.0 POST of a URL-encoded form.
#include <string>
#include <string_view>

#include "vd/statistic.h"

namespace statistic {

// Where a report goes.
struct ReportTarget {
    std::string category;
    std::string host;
    int port = 0;
    int timeout_ms = 0;
};

// True for a host name or numeric address that may be sent to: letters, digits, '.', '-', '_' and ':'
// (IPv6), 1 to 253 characters. Anything else (blanks, line breaks, '/', '@') could change the request.
bool IsValidHost(std::string_view host);

// Percent-encodes everything but the unreserved characters (A-Z a-z 0-9 - . _ ~).
std::string PercentEncode(std::string_view text);

// The whole request for `record` (texts in the process code page, sent as UTF-8).
std::string BuildAppStartRequest(const ReportTarget& target, const AppStartRecord& record);

}  // namespace statistic
