// Reads the exact prompt texts kept next to these tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include "Core/tests/TestSupport/SourcePath.h"

namespace tessary::dictation::testing {

inline std::string golden(const std::string& name) {
  const auto path = tessary::testing::sourceFolder(__FILE__) / "golden" / name;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("missing golden file " + path.string());
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace tessary::dictation::testing
