// Golden files: exact texts kept as data files beside the tests that check
// them. A file's one trailing line feed is not part of the text.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tessary::pipelines::testing {

inline std::string readGolden(const std::filesystem::path& folder, const std::string& name) {
  std::ifstream file(folder / name, std::ios::binary);
  if (!file) {
    ADD_FAILURE() << "missing golden file " << (folder / name);
    return {};
  }
  std::stringstream buffer;
  buffer << file.rdbuf();
  std::string text = buffer.str();
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace tessary::pipelines::testing
