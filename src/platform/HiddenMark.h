#pragma once
// The "hidden" mark of the program's companion files (graph styles and processed files beside a data
// file): a user extended attribute of the file. Where the file system refuses extended attributes the
// mark cannot be set and every file there counts as not hidden, so nothing is ever taken for a hidden
// companion that was not marked as one.
#include <string>

namespace lu::platform {

// The attribute's name.
inline constexpr const char* kHiddenAttribute = "user.ondrix.hidden";

// Sets or clears the mark of the file itself, never of what a link at the name points to (a link carries
// no mark). False when the file is missing, is a link, or the file system refuses the attribute (clearing
// a mark that is not there succeeds).
bool SetFileHidden(const std::string& fileName, bool hidden);
// True only for a file that carries the mark (never for a link).
bool IsFileHidden(const std::string& fileName);
// Whether files in the folder can carry the mark (tried on a scratch file there).
bool HiddenMarkSupported(const std::string& folder, std::string& reason);

} // namespace lu::platform
