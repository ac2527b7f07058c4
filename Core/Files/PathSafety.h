// Paths built from identifiers or read back from storage are checked before
// use, so that neither can reach outside the folder they belong to.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tessary::files {

// `id` when it can serve as one path component; throws
// TessaryError::invalidInput for "", ".", "..", and for text holding "/" or a
// NUL byte.
std::string checkedPathComponent(std::string_view id);

// The path absolute and lexically normal, with symbolic links resolved as far
// as it exists and no trailing separator. Never fails: when resolution is
// impossible (a link loop, no permission) the lexical form is returned.
std::filesystem::path resolvedPath(const std::filesystem::path& path);

// True when `path` is `root` or lies below it, both resolved; a sibling whose
// name merely begins with the root's name is outside.
bool isSameOrInside(const std::filesystem::path& path, const std::filesystem::path& root);

// `stored` (relative to `root`, or absolute) resolved; throws
// TessaryError::invalidInput when it leaves `root` or holds a NUL byte.
std::filesystem::path confinedPath(const std::filesystem::path& root, const std::filesystem::path& stored);

}  // namespace tessary::files
