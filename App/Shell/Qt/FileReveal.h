// Shows a file selected in the desktop's file manager (the freedesktop
// FileManager1 service), else opens its folder.
#pragma once

#include <filesystem>
#include <optional>

namespace tessary::shell {

// `item` selected inside `folder` when given and the file manager answers;
// otherwise `folder` itself is opened. False when neither worked.
bool revealInFileManager(const std::filesystem::path& folder, const std::optional<std::filesystem::path>& item);

}  // namespace tessary::shell
