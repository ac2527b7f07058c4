// Finds files that sit beside a test's source (golden files, fixtures).
//
// Object files name their sources relative to the source root, so that a
// build in another clone folder can reuse cached results. CTest tells the
// tests where that root is through TESSARY_SOURCE_DIR; a test binary started
// by hand falls back to the working folder.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace tessary::testing {

inline std::filesystem::path sourceRoot() {
  const char* root = std::getenv("TESSARY_SOURCE_DIR");
  return root && *root ? std::filesystem::path(root) : std::filesystem::current_path();
}

// The folder of the source file `file` (pass __FILE__). A build folder inside
// the source tree names its sources relative to itself ("../Modes/…"); one
// outside has them mapped relative to the source root ("Modes/…").
inline std::filesystem::path sourceFolder(const char* file) {
  const std::filesystem::path path(file);
  if (path.is_absolute()) return path.parent_path();
  std::filesystem::path fromRoot;
  bool leading = true;
  for (const auto& part : path) {
    if (leading && (part == ".." || part == ".")) continue;
    leading = false;
    fromRoot /= part;
  }
  return (sourceRoot() / fromRoot).parent_path();
}

}  // namespace tessary::testing
