#include "report_request.h"

#include <string.h>

#include "platform/codepage.h"

namespace statistic {

namespace {

// A fixed-width field of the record up to its NUL, never past its end, as UTF-8.
std::string FieldText(const char* field, size_t width) {
    return vd_recode(VD_CP_ACP, VD_CP_UTF8, std::string_view(field, strnlen(field, width)));
}

}  // namespace

bool IsValidHost(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    for (char c : host) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == '_' || c == ':';
        if (!ok) return false;
    }
    return true;
}

std::string PercentEncode(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string BuildAppStartRequest(const ReportTarget& target, const AppStartRecord& record) {
    std::string body = "category=" + PercentEncode(target.category) +
                       "&app_id=" + PercentEncode(FieldText(record.app_id, sizeof record.app_id)) +
                       "&app_name=" + PercentEncode(FieldText(record.app_name, sizeof record.app_name)) +
                       "&version=" + PercentEncode(FieldText(record.version, sizeof record.version));
    bool ipv6 = target.host.find(':') != std::string::npos;
    std::string host = ipv6 ? "[" + target.host + "]" : target.host;
    return "POST /statistic/appstart HTTP/1.0\r\n"
           "Host: " +
           host + ":" + std::to_string(target.port) +
           "\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: " +
           std::to_string(body.size()) +
           "\r\n"
           "Connection: close\r\n"
           "\r\n" +
           body;
}

}  // namespace statistic
