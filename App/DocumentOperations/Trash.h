// Moving a file to the user's Trash, the freedesktop.org way: the file goes
// into "files/" of a trash folder and a ".trashinfo" record beside it in
// "info/" remembers where it came from, so a file manager can restore it.
// The home trash is $XDG_DATA_HOME/Trash; a file on another device goes to
// "$topdir/.Trash-$uid" of its own mount point, since a move cannot cross devices.
#pragma once

#include <filesystem>

namespace tessary::docops {

// Moves the file or folder at `path` into the Trash and returns where it now
// lies. Throws std::filesystem::filesystem_error when it cannot.
std::filesystem::path moveToTrash(const std::filesystem::path& path);

// The home trash folder: $XDG_DATA_HOME/Trash, else ~/.local/share/Trash.
std::filesystem::path homeTrashDirectory();

}  // namespace tessary::docops
