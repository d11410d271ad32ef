#include "platform/codepage.h"

#include <errno.h>
#include <iconv.h>
#include <langinfo.h>
#include <limits.h>
#include <locale.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <algorithm>

#include <map>
#include <mutex>
#include <utility>

namespace {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr const char* kWideCharset = "UTF-16LE";
#else
constexpr const char* kWideCharset = "UTF-16BE";
#endif
constexpr char16_t kReplacement = 0xFFFD;

// The process code page. Empty name: not yet taken from the locale.
struct CodepageSetting {
    std::mutex lock;  // protects number and name
    unsigned number = 0;
    std::string name;
};

CodepageSetting& setting() {
    static CodepageSetting s;
    return s;
}

struct KnownCharset {
    const char* name;
    unsigned number;
};
constexpr KnownCharset kKnownCharsets[] = {
    {"UTF-8", VD_CP_UTF8}, {"UTF8", VD_CP_UTF8},   {"GBK", 936},      {"GB2312", 936},
    {"EUC-CN", 936},       {"GB18030", 54936},     {"BIG5", 950},     {"BIG5-HKSCS", 951},
    {"SHIFT_JIS", 932},    {"SJIS", 932},          {"EUC-JP", 20932}, {"EUC-KR", 949},
    {"ISO-8859-1", 28591}, {"ISO-8859-15", 28605}, {"KOI8-R", 20866},
};

unsigned number_of_charset(const std::string& name) {
    for (const KnownCharset& k : kKnownCharsets)
        if (strcasecmp(k.name, name.c_str()) == 0) return k.number;
    if (strncasecmp(name.c_str(), "CP", 2) == 0) {
        unsigned n = 0;
        if (sscanf(name.c_str() + 2, "%u", &n) == 1) return n;
    }
    return 0;
}

std::string charset_of_number(unsigned number) {
    switch (number) {
        case VD_CP_UTF8:
            return "UTF-8";
        case 54936:
            return "GB18030";
        case 1200:
            return "UTF-16LE";
        case 1201:
            return "UTF-16BE";
        case 20932:
            return "EUC-JP";
        case 28591:
            return "ISO-8859-1";
        case 28605:
            return "ISO-8859-15";
        case 20866:
            return "KOI8-R";
        default:
            return "CP" + std::to_string(number);
    }
}

// The code set of the user's locale; the C locale (ASCII) counts as UTF-8, a superset.
std::string locale_charset() {
    std::string name = "UTF-8";
    locale_t loc = newlocale(LC_CTYPE_MASK, "", locale_t(0));
    if (loc != locale_t(0)) {
        const char* codeset = nl_langinfo_l(CODESET, loc);
        if (codeset && *codeset && strcasecmp(codeset, "ANSI_X3.4-1968") != 0 &&
            strcasecmp(codeset, "ASCII") != 0)
            name = codeset;
        freelocale(loc);
    }
    return name;
}

std::pair<unsigned, std::string> current_codepage() {
    CodepageSetting& s = setting();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.name.empty()) {
        s.name = locale_charset();
        s.number = number_of_charset(s.name);
    }
    return {s.number, s.name};
}

std::string charset_for(unsigned codepage) {
    if (codepage == VD_CP_ACP || codepage == VD_CP_OEMCP) return current_codepage().second;
    return charset_of_number(codepage);
}

// One converter per (to, from) pair and thread, kept for reuse.
class ConverterCache {
  public:
    ~ConverterCache() {
        for (auto& entry : converters_)
            if (entry.second != iconv_t(-1)) iconv_close(entry.second);
    }
    iconv_t get(const std::string& to, const std::string& from) {
        auto key = std::make_pair(to, from);
        auto it = converters_.find(key);
        if (it == converters_.end())
            it = converters_.emplace(key, iconv_open(to.c_str(), from.c_str())).first;
        if (it->second != iconv_t(-1)) iconv(it->second, nullptr, nullptr, nullptr, nullptr);
        return it->second;
    }

  private:
    std::map<std::pair<std::string, std::string>, iconv_t> converters_;
};

iconv_t converter(const std::string& to, const std::string& from) {
    thread_local ConverterCache cache;
    return cache.get(to, from);
}

// Runs iconv over all of `in`; on a sequence it cannot convert, calls `on_bad`(position) which
// appends a replacement and answers how many input bytes to skip. Returns false for a bad converter.
template <typename OnBad>
bool run_iconv(iconv_t cd, std::string_view in, std::string& out, OnBad on_bad) {
    if (cd == iconv_t(-1)) return false;
    char* in_ptr = const_cast<char*>(in.data());
    size_t in_left = in.size();
    char chunk[4096];
    while (in_left > 0) {
        char* out_ptr = chunk;
        size_t out_left = sizeof chunk;
        size_t rc = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
        int err = errno;
        out.append(chunk, size_t(out_ptr - chunk));
        if (rc != size_t(-1)) continue;
        if (err == E2BIG) continue;
        size_t skip = on_bad(in_ptr, in_left, err == EINVAL);
        if (skip > in_left) skip = in_left;
        in_ptr += skip;
        in_left -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* out_ptr = chunk;
    size_t out_left = sizeof chunk;
    iconv(cd, nullptr, nullptr, &out_ptr, &out_left);
    out.append(chunk, size_t(out_ptr - chunk));
    return true;
}

bool is_high_surrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool is_low_surrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Replaces unpaired surrogates with U+FFFD so that only unrepresentable characters stop iconv.
std::u16string well_formed(std::u16string_view text) {
    std::u16string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        if (is_high_surrogate(out[i]) && i + 1 < out.size() && is_low_surrogate(out[i + 1]))
            ++i;
        else if (is_high_surrogate(out[i]) || is_low_surrogate(out[i]))
            out[i] = kReplacement;
    }
    return out;
}

bool decode(const std::string& charset, std::string_view text, std::u16string& result) {
    std::string bytes;
    bool ok = run_iconv(converter(kWideCharset, charset), text, bytes, [&](const char*, size_t, bool) {
        bytes.append(reinterpret_cast<const char*>(&kReplacement), sizeof kReplacement);
        return size_t(1);
    });
    if (!ok) return false;
    result.assign(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / sizeof(char16_t));
    return true;
}

bool encode(const std::string& charset, std::u16string_view text, std::string& result) {
    iconv_t cd = converter(charset, kWideCharset);
    if (cd == iconv_t(-1)) return false;
    // The target's form of U+FFFD, or '?' where it has none.
    std::string replacement;
    {
        std::string probe;
        char16_t fffd = kReplacement;
        bool failed = false;
        run_iconv(cd, std::string_view(reinterpret_cast<const char*>(&fffd), sizeof fffd), probe,
                  [&](const char*, size_t left, bool) {
                      failed = true;
                      return left;
                  });
        replacement = failed || probe.empty() ? "?" : probe;
    }
    std::u16string clean = well_formed(text);
    std::string_view in(reinterpret_cast<const char*>(clean.data()), clean.size() * sizeof(char16_t));
    result.clear();
    return run_iconv(cd, in, result, [&](const char* at, size_t left, bool) {
        result += replacement;
        char16_t unit;
        memcpy(&unit, at, sizeof unit);
        size_t units = is_high_surrogate(unit) && left >= 4 ? 2 : 1;
        return units * sizeof(char16_t);
    });
}

template <typename Unit>
int copy_out(const std::basic_string<Unit>& text, Unit* dst, size_t capacity) {
    size_t needed = text.size() + 1;
    if (needed > size_t(INT_MAX)) {
        errno = ERANGE;
        return -1;
    }
    if (!dst) {
        if (capacity != 0) {
            errno = EINVAL;
            return -1;
        }
        return int(needed);
    }
    if (capacity < needed) {
        errno = ERANGE;
        return -1;
    }
    std::copy(text.begin(), text.end(), dst);
    dst[text.size()] = Unit(0);
    return int(needed);
}
}  // namespace

bool vd_codepage_set(unsigned codepage) {
    std::string name = codepage == 0 ? locale_charset() : charset_of_number(codepage);
    iconv_t probe = iconv_open(kWideCharset, name.c_str());
    if (probe == iconv_t(-1)) return false;
    iconv_close(probe);
    CodepageSetting& s = setting();
    std::lock_guard<std::mutex> guard(s.lock);
    s.name = name;
    s.number = codepage == 0 ? number_of_charset(name) : codepage;
    return true;
}

unsigned vd_codepage_get() {
    return current_codepage().first;
}

std::string vd_codepage_name(unsigned codepage) {
    return charset_for(codepage);
}

std::u16string vd_to_wide(unsigned codepage, std::string_view text) {
    std::u16string result;
    if (!decode(charset_for(codepage), text, result)) return {};
    return result;
}

std::string vd_from_wide(unsigned codepage, std::u16string_view text) {
    std::string result;
    if (!encode(charset_for(codepage), text, result)) return {};
    return result;
}

std::string vd_recode(unsigned from_codepage, unsigned to_codepage, std::string_view text) {
    return vd_from_wide(to_codepage, vd_to_wide(from_codepage, text));
}

int vd_multibyte_to_wide(unsigned codepage, const char* src, char16_t* dst, size_t capacity) {
    std::u16string result;
    if (!src || !decode(charset_for(codepage), src, result)) {
        errno = EINVAL;
        return -1;
    }
    return copy_out(result, dst, capacity);
}

int vd_wide_to_multibyte(unsigned codepage, const char16_t* src, char* dst, size_t capacity) {
    std::string result;
    if (!src || !encode(charset_for(codepage), std::u16string_view(src), result)) {
        errno = EINVAL;
        return -1;
    }
    return copy_out(result, dst, capacity);
}
