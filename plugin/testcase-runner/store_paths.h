#pragma once
// Path rules of the test-case store: names read from Config.ini or typed into the case dialog become
// file names inside one platform folder, so each must be one plain path component; values written
// into INI files must stay on one line.
#include <string>

namespace runner {

// True for a non-empty name that is not "." or "..", holds no '/' or '\\', no NUL, CR or LF.
bool IsPlainComponent(const std::string& name);

// True when the text holds a CR or LF (an INI value must not).
bool HasLineBreak(const std::string& text);

// The text after the last '/' or '\\' (the whole text when it holds neither).
std::string LastComponent(const std::string& path);

// True when the text holds a '/' or '\\'.
bool HasSeparator(const std::string& path);

// Joins a folder (with or without a trailing '/') and a name.
std::string JoinPath(const std::string& folder, const std::string& name);

// True when both paths name one existing file (same device and inode), whatever their text.
bool IsSameFile(const std::string& a, const std::string& b);

bool FileExists(const std::string& path);

// Copies a regular file onto `target`, replacing it through a temporary file and a rename (a link at
// `target` is replaced, never followed). False when the source is not a readable regular file or
// the copy fails; the old target is then unchanged.
bool CopyFileReplacing(const std::string& source, const std::string& target);

}  // namespace runner
