// A temporary support folder the whole test process points at.
#pragma once

#include "App/Shell/Rules/SupportPaths.h"
#include "Core/tests/Files/TemporaryFolder.h"

namespace tessary::live::testing {

class SupportFolder {
 public:
  SupportFolder() { shell::setSupportDirectoryOverride(folder_.path() / "support"); }
  ~SupportFolder() { shell::setSupportDirectoryOverride(std::nullopt); }
  SupportFolder(const SupportFolder&) = delete;
  SupportFolder& operator=(const SupportFolder&) = delete;

  std::filesystem::path path() const { return folder_.path() / "support"; }

 private:
  files::testing::TemporaryFolder folder_;
};

}  // namespace tessary::live::testing
