#pragma once
// The user's trash (the freedesktop.org layout under $XDG_DATA_HOME/Trash, default
// ~/.local/share/Trash): a file moved there keeps an info record of where it came from and when.
#include <string>

namespace lu::platform {

// The trash folder with a trailing "/", empty when no home folder is known.
std::string TrashFolder();

// Moves the file into the trash. False, with the reason in `error`, when it does not exist, the trash
// cannot be created or the move fails (the file then stays where it was).
bool MoveToTrash(const std::string& path, std::string& error);

} // namespace lu::platform
