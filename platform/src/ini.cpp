#include "platform/ini.h"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "ini_document.h"
#include "platform/private_dir.h"

using vd_ini::Document;
using vd_ini::Line;
using vd_ini::LineKind;
using vd_ini::Section;

namespace {

enum class ReadResult { Ok, Missing, Failed };

// Reads the whole file; a missing file is empty.
ReadResult read_file(const char* path, std::string& text) {
    text.clear();
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    char buffer[16384];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int saved = errno;
            close(fd);
            errno = saved;
            return ReadResult::Failed;
        }
        if (n == 0) break;
        text.append(buffer, size_t(n));
    }
    close(fd);
    return ReadResult::Ok;
}

std::unique_ptr<Document> load(const char* path) {
    std::string text;
    if (path) read_file(path, text);
    return std::make_unique<Document>(std::move(text));
}

// Copies a value, cut to the buffer: returns the bytes copied without the terminator.
uint32_t copy_value(std::string_view value, char* out, uint32_t size) {
    if (!out || size == 0) return 0;
    size_t n = value.size() < size - 1 ? value.size() : size - 1;
    if (n > 0) memcpy(out, value.data(), n);
    out[n] = 0;
    return uint32_t(n);
}

// Copies a NUL-separated list (each item already NUL-terminated) and its final NUL, cut to the buffer
// with two NULs at its end.
uint32_t copy_list(const std::string& list, char* out, uint32_t size) {
    if (!out || size == 0) return 0;
    if (list.size() + 1 <= size) {
        memcpy(out, list.data(), list.size());
        out[list.size()] = 0;
        if (list.empty() && size > 1) out[1] = 0;
        return uint32_t(list.size());
    }
    if (size < 2) {
        out[0] = 0;
        return 0;
    }
    memcpy(out, list.data(), size - 2);
    out[size - 2] = 0;
    out[size - 1] = 0;
    return size - 2;
}

void append_unique(std::string& list, std::vector<std::string_view>& seen, std::string_view name) {
    for (std::string_view s : seen)
        if (vd_ini::names_equal(s, name)) return;
    seen.push_back(name);
    list.append(name.data(), name.size());
    list.push_back('\0');
}

std::string section_names(const Document& doc) {
    std::string list;
    std::vector<std::string_view> seen;
    for (const Section& s : doc.sections()) append_unique(list, seen, s.name);
    return list;
}

std::string key_names(const Document& doc, std::string_view section) {
    std::string list;
    std::vector<std::string_view> seen;
    for (size_t s : doc.find_sections(section)) {
        const Section& sec = doc.sections()[s];
        for (size_t i = sec.header + 1; i < sec.end; ++i)
            if (doc.lines()[i].kind == LineKind::Key) append_unique(list, seen, doc.lines()[i].name);
    }
    return list;
}

std::string section_lines(const Document& doc, std::string_view section) {
    std::string list;
    for (size_t s : doc.find_sections(section)) {
        const Section& sec = doc.sections()[s];
        for (size_t i = sec.header + 1; i < sec.end; ++i) {
            const Line& line = doc.lines()[i];
            if (line.kind == LineKind::Blank) continue;
            std::string_view text = doc.trimmed_text(line);
            list.append(text.data(), text.size());
            list.push_back('\0');
        }
    }
    return list;
}

std::string_view trim_trailing(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Integer text: blanks, sign, "0x" hexadecimal or decimal digits up to the first other character.
int parse_int(std::string_view text) {
    text = vd_ini::trim(text);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        uint64_t v = 0;
        for (i += 2; i < text.size() && isxdigit(static_cast<unsigned char>(text[i])); ++i) {
            char c = text[i];
            v = v * 16 + uint64_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
            if (v > 0xFFFFFFFFu) v = 0xFFFFFFFFu;
        }
        uint32_t bits = uint32_t(v);
        return int(negative ? 0u - bits : bits);
    }
    int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > int64_t(INT_MAX) + 1) v = int64_t(INT_MAX) + 1;
    }
    if (negative) return int(-v);
    return v > INT_MAX ? INT_MAX : int(v);
}

bool has_line_break(const char* s) {
    return s && (strchr(s, '\r') || strchr(s, '\n'));
}

bool valid_section_name(const char* section) {
    return section && !has_line_break(section) && !strchr(section, '[') && !strchr(section, ']');
}

bool valid_key_name(const char* key) {
    if (!key || has_line_break(key) || strchr(key, '=')) return false;
    std::string_view name = vd_ini::trim(key);
    return name.empty() || (name.front() != ';' && name.front() != '[');
}

// Serialises all edits of INI files in this process.
std::mutex& write_lock() {
    static std::mutex lock;
    return lock;
}

// The file a write replaces: a link is followed to the file it names.
std::string write_target(const char* path) {
    struct stat st {};
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(path, nullptr)) {
            std::string target = real;
            free(real);
            return target;
        }
    }
    return path;
}

// Reads the file, lets `edit` build the new text (answering false when nothing changes), and
// replaces the file with it.
template <typename Edit>
bool edit_file(const char* path, bool create_missing, Edit edit) {
    std::lock_guard<std::mutex> guard(write_lock());
    std::string target = write_target(path);
    std::string text;
    ReadResult read = read_file(target.c_str(), text);
    if (read == ReadResult::Failed) return false;
    if (read == ReadResult::Missing && !create_missing) return true;
    Document doc(std::move(text));
    std::string updated;
    if (!edit(doc, updated)) return true;
    return vd_replace_file(target.c_str(), updated.data(), updated.size(), 0644);
}

// The text with lines [first, last) replaced by `insert`.
std::string splice(const Document& doc, size_t first, size_t last, const std::string& insert) {
    const std::vector<Line>& lines = doc.lines();
    size_t from = first < lines.size() ? lines[first].begin : doc.text().size();
    size_t to = last < lines.size() ? lines[last].begin : doc.text().size();
    std::string out = doc.text().substr(0, from);
    // A last line without a line end gets one before new lines follow it.
    if (!insert.empty() && from > 0 && from == doc.text().size() && out.back() != '\n') out += doc.eol();
    out += insert;
    out.append(doc.text(), to, std::string::npos);
    return out;
}

// Deletes every section named `section`.
bool delete_section(const Document& doc, const char* section, std::string& out) {
    std::vector<size_t> found = doc.find_sections(section);
    if (found.empty()) return false;
    out = doc.text();
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        const Section& s = doc.sections()[*it];
        size_t from = doc.lines()[s.header].begin;
        size_t to = s.end < doc.lines().size() ? doc.lines()[s.end].begin : doc.text().size();
        out.erase(from, to - from);
    }
    return true;
}

// Deletes every line of key `key` in the sections named `section`.
bool delete_key(const Document& doc, const char* section, const char* key, std::string& out) {
    bool changed = false;
    out = doc.text();
    std::vector<size_t> found = doc.find_sections(section);
    std::string_view name = vd_ini::trim(key);
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        const Section& s = doc.sections()[*it];
        for (size_t i = s.end; i-- > s.header + 1;) {
            const Line& line = doc.lines()[i];
            if (line.kind == LineKind::Key && vd_ini::names_equal(line.name, name)) {
                out.erase(line.begin, line.end - line.begin);
                changed = true;
            }
        }
    }
    return changed;
}

bool set_key(const Document& doc, const char* section, const char* key, const char* value, std::string& out) {
    long at = doc.find_key(section, key);
    if (at >= 0) {
        const Line& line = doc.lines()[size_t(at)];
        out = doc.text().substr(0, line.has_equals ? line.value_begin : line.content_end);
        if (!line.has_equals) out += '=';
        out += value;
        out.append(doc.text(), line.content_end, std::string::npos);
        return true;
    }
    std::string entry = std::string(vd_ini::trim(key)) + "=" + value + doc.eol();
    std::vector<size_t> found = doc.find_sections(section);
    if (!found.empty()) {
        size_t after = doc.sections()[found.front()].content_end;
        out = splice(doc, after, after, entry);
        return true;
    }
    std::string block = "[" + std::string(vd_ini::trim(section)) + "]" + doc.eol() + entry;
    out = splice(doc, doc.lines().size(), doc.lines().size(), block);
    return true;
}

}  // namespace

uint32_t vd_ini_get_string(const char* section, const char* key, const char* def, char* out, uint32_t size,
                           const char* path) {
    if (!out || size == 0) return 0;
    std::unique_ptr<Document> doc = load(path);
    if (!section) return copy_list(section_names(*doc), out, size);
    if (!key) return copy_list(key_names(*doc, section), out, size);
    long at = doc->find_key(section, key);
    if (at < 0) return copy_value(trim_trailing(def ? def : ""), out, size);
    return copy_value(doc->value(doc->lines()[size_t(at)]), out, size);
}

int vd_ini_get_int(const char* section, const char* key, int def, const char* path) {
    if (!section || !key) return def;
    std::unique_ptr<Document> doc = load(path);
    long at = doc->find_key(section, key);
    if (at < 0) return def;
    return parse_int(doc->value(doc->lines()[size_t(at)]));
}

uint32_t vd_ini_get_section(const char* section, char* out, uint32_t size, const char* path) {
    if (!out || size == 0) return 0;
    if (!section) return copy_list({}, out, size);
    std::unique_ptr<Document> doc = load(path);
    return copy_list(section_lines(*doc, section), out, size);
}

uint32_t vd_ini_get_section_names(char* out, uint32_t size, const char* path) {
    return vd_ini_get_string(nullptr, nullptr, nullptr, out, size, path);
}

bool vd_ini_write_string(const char* section, const char* key, const char* value, const char* path) {
    if (!path || !*path || !valid_section_name(section) || (key && !valid_key_name(key)) ||
        has_line_break(value)) {
        errno = EINVAL;
        return false;
    }
    if (!key)
        return edit_file(path, false, [&](const Document& doc, std::string& out) {
            return delete_section(doc, section, out);
        });
    if (!value)
        return edit_file(path, false, [&](const Document& doc, std::string& out) {
            return delete_key(doc, section, key, out);
        });
    return edit_file(path, true, [&](const Document& doc, std::string& out) {
        return set_key(doc, section, key, value, out);
    });
}

bool vd_ini_write_section(const char* section, const char* lines, const char* path) {
    if (!path || !*path || !valid_section_name(section)) {
        errno = EINVAL;
        return false;
    }
    if (!lines)
        return edit_file(path, false, [&](const Document& doc, std::string& out) {
            return delete_section(doc, section, out);
        });
    std::vector<std::string_view> items;
    for (const char* p = lines; *p; p += strlen(p) + 1) {
        std::string_view item = vd_ini::trim(p);
        if (has_line_break(p) || (!item.empty() && item.front() == '[')) {
            errno = EINVAL;
            return false;
        }
        items.push_back(p);
    }
    return edit_file(path, true, [&](const Document& doc, std::string& out) {
        std::string body;
        for (std::string_view item : items) {
            body.append(item.data(), item.size());
            body += doc.eol();
        }
        std::vector<size_t> found = doc.find_sections(section);
        if (found.empty()) {
            out = splice(doc, doc.lines().size(), doc.lines().size(),
                         "[" + std::string(vd_ini::trim(section)) + "]" + doc.eol() + body);
            return true;
        }
        // Later sections of the same name go; the first one's lines are replaced.
        std::string text = doc.text();
        for (size_t k = found.size(); k-- > 1;) {
            const Section& s = doc.sections()[found[k]];
            size_t from = doc.lines()[s.header].begin;
            size_t to = s.end < doc.lines().size() ? doc.lines()[s.end].begin : text.size();
            text.erase(from, to - from);
        }
        const Section& first = doc.sections()[found.front()];
        size_t from = doc.lines()[first.header].end;
        size_t to =
            first.content_end < doc.lines().size() ? doc.lines()[first.content_end].begin : doc.text().size();
        if (from == doc.lines()[first.header].content_end)
            body = doc.eol() + body;  // header without line end
        out = text.substr(0, from) + body + text.substr(to);
        return true;
    });
}
