// A temporary support folder for one test, removed afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "App/Shell/Rules/SupportPaths.h"

namespace tessary::dictation::testing {

class TemporarySupportFolder {
 public:
  TemporarySupportFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessary-dictation-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    shell::setSupportDirectoryOverride(root_ / "support");
  }
  ~TemporarySupportFolder() {
    shell::setSupportDirectoryOverride(std::nullopt);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path support() const { return root_ / "support"; }

 private:
  std::filesystem::path root_;
};

}  // namespace tessary::dictation::testing
