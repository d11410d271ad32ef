#pragma once
// The line model of an INI file: the text as read, each line's kind and the positions of its parts,
// and the sections. Edits are made on the text by line positions, so all other bytes stay as read.
#include <stddef.h>

#include <string>
#include <string_view>
#include <vector>

namespace vd_ini {

enum class LineKind { Blank, Comment, Section, Key };

struct Line {
    size_t begin = 0;        // first byte of the line
    size_t content_end = 0;  // end of the line's text, before its line end
    size_t end = 0;          // after its line end
    LineKind kind = LineKind::Blank;
    std::string_view name;   // section or key name, trimmed
    size_t value_begin = 0;  // key lines: where the value text starts (after '=' and blanks)
    bool has_equals = false;
};

struct Section {
    std::string_view name;
    size_t header = 0;       // index of the header line
    size_t content_end = 0;  // index after the last non-blank line of the section (at least header + 1)
    size_t end = 0;          // index of the next section's header line, or the line count
};

class Document {
  public:
    // Parses `text` (a leading UTF-8 byte order mark is skipped).
    explicit Document(std::string text);
    // The views point into the text: a document is never copied or moved.
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    const std::string& text() const { return text_; }
    const std::vector<Line>& lines() const { return lines_; }
    // Named sections in file order (lines before the first header belong to none).
    const std::vector<Section>& sections() const { return sections_; }
    // The line end used for new lines: the file's first one, "\n" when it has none.
    const std::string& eol() const { return eol_; }

    // Indexes into sections() of the sections named `name`, in file order.
    std::vector<size_t> find_sections(std::string_view name) const;
    // Index into lines() of the first key line named `key` in sections named `section`, or -1.
    long find_key(std::string_view section, std::string_view key) const;
    // The value of a key line: trimmed, one pair of surrounding quotes removed.
    std::string_view value(const Line& line) const;
    // The line's text without its line end, trimmed.
    std::string_view trimmed_text(const Line& line) const;

  private:
    void parse();

    std::string text_;
    std::vector<Line> lines_;
    std::vector<Section> sections_;
    std::string eol_ = "\n";
};

bool names_equal(std::string_view a, std::string_view b);
std::string_view trim(std::string_view s);

}  // namespace vd_ini
