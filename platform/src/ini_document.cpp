#include "ini_document.h"

#include <strings.h>

namespace vd_ini {

namespace {
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
}  // namespace

bool names_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

Document::Document(std::string text) : text_(std::move(text)) {
    parse();
}

void Document::parse() {
    size_t pos = text_.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    bool eol_seen = false;
    while (pos < text_.size()) {
        Line line;
        line.begin = pos;
        size_t nl = text_.find('\n', pos);
        line.end = nl == std::string::npos ? text_.size() : nl + 1;
        line.content_end = nl == std::string::npos ? text_.size() : nl;
        if (line.content_end > line.begin && text_[line.content_end - 1] == '\r') --line.content_end;
        if (!eol_seen && nl != std::string::npos) {
            eol_ = text_.substr(line.content_end, line.end - line.content_end);
            eol_seen = true;
        }
        std::string_view content(text_.data() + line.begin, line.content_end - line.begin);
        std::string_view body = trim(content);
        if (body.empty()) {
            line.kind = LineKind::Blank;
        } else if (body.front() == ';') {
            line.kind = LineKind::Comment;
        } else if (body.front() == '[') {
            line.kind = LineKind::Section;
            std::string_view inner = body.substr(1);
            size_t close = inner.find(']');
            line.name = trim(close == std::string_view::npos ? inner : inner.substr(0, close));
        } else {
            line.kind = LineKind::Key;
            size_t eq = content.find('=');
            line.has_equals = eq != std::string_view::npos;
            if (line.has_equals) {
                line.name = trim(content.substr(0, eq));
                size_t v = eq + 1;
                while (v < content.size() && is_blank(content[v])) ++v;
                line.value_begin = line.begin + v;
            } else {
                line.name = body;
                line.value_begin = line.content_end;
            }
        }
        lines_.push_back(line);
        pos = line.end;
    }
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind != LineKind::Section) continue;
        if (!sections_.empty()) sections_.back().end = i;
        sections_.push_back(Section{lines_[i].name, i, i + 1, lines_.size()});
    }
    for (Section& s : sections_) {
        s.content_end = s.header + 1;
        for (size_t i = s.header + 1; i < s.end; ++i)
            if (lines_[i].kind != LineKind::Blank) s.content_end = i + 1;
    }
}

std::vector<size_t> Document::find_sections(std::string_view name) const {
    std::vector<size_t> found;
    name = trim(name);
    for (size_t i = 0; i < sections_.size(); ++i)
        if (names_equal(sections_[i].name, name)) found.push_back(i);
    return found;
}

long Document::find_key(std::string_view section, std::string_view key) const {
    key = trim(key);
    for (size_t s : find_sections(section)) {
        for (size_t i = sections_[s].header + 1; i < sections_[s].end; ++i)
            if (lines_[i].kind == LineKind::Key && names_equal(lines_[i].name, key)) return long(i);
    }
    return -1;
}

std::string_view Document::value(const Line& line) const {
    if (!line.has_equals) return {};
    std::string_view v =
        trim(std::string_view(text_.data() + line.value_begin, line.content_end - line.value_begin));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

std::string_view Document::trimmed_text(const Line& line) const {
    return trim(std::string_view(text_.data() + line.begin, line.content_end - line.begin));
}

}  // namespace vd_ini
