// Small helpers for the JSON side files these operations keep or clean up.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tessary::docops {

// Renames an unreadable side file out of the way ("<name>.unreadable-<time>")
// before it is replaced, so whatever it held can still be recovered; logged
// under `component`. False (logged) when it could not be moved.
bool moveAsideUnreadable(const std::filesystem::path& file, std::string_view component);

// Removes one key from a JSON object file: an unreadable file is left alone;
// a file that does not parse, or a failed write, throws. A file whose top
// level is not an object, or lacks the key, is not touched.
void removeJSONKey(const std::string& key, const std::filesystem::path& file);

}  // namespace tessary::docops
