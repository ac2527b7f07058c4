#include "Core/Files/TestProcessGuard.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "Core/Files/DataPaths.h"
#include "Core/Files/PathSafety.h"

extern char** environ;

namespace tessary::files {
namespace fs = std::filesystem;

namespace {

std::vector<std::string> currentEnvironment() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
  return entries;
}

// argv[0] as the kernel recorded it: the first NUL-terminated string.
std::string currentArgv0() {
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  std::string first;
  std::getline(cmdline, first, '\0');
  return first;
}

bool hasVariable(const std::vector<std::string>& environment, std::string_view name) {
  for (const std::string& entry : environment) {
    const std::string_view text(entry);
    if (text.size() > name.size() && text.substr(0, name.size()) == name && text[name.size()] == '=')
      return true;
    if (text == name) return true;
  }
  return false;
}

}  // namespace

bool looksLikeTestProcess(const std::vector<std::string>& environment, std::string_view argv0) {
  for (const std::string_view name :
       {"XCTestConfigurationFilePath", "TESSARY_TEST_PROCESS", "GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS"}) {
    if (hasVariable(environment, name)) return true;
  }
  const std::size_t slash = argv0.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? argv0 : argv0.substr(slash + 1);
  return name.ends_with("_tests") || name.ends_with("_test");
}

bool isTestProcess() {
  static const bool testProcess = looksLikeTestProcess(currentEnvironment(), currentArgv0());
  return testProcess;
}

void stopWithFatalError(std::string_view message) {
  std::string line = "Fatal error: ";
  line.append(message);
  line.push_back('\n');
  // Unbuffered and without locks: the process is about to die.
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
  std::abort();
}

void guardAgainstDataRoot(const fs::path& path, const fs::path& root, bool testProcess,
                          std::string_view component, std::string_view fatalMessage) {
  if (!testProcess || !isSameOrInside(path, root)) return;
  if (!fatalMessage.empty()) stopWithFatalError(fatalMessage);
  std::string message;
  if (!component.empty()) message += "[" + std::string(component) + "] ";
  message +=
      "A test tried to use PRODUCTION Tessary data at " + path.string() + ". Use a temporary folder instead.";
  stopWithFatalError(message);
}

void guardAgainstProductionData(const fs::path& path, std::string_view component,
                                std::string_view fatalMessage) {
  if (!isTestProcess()) return;
  guardAgainstDataRoot(path, productionDataRoot(), true, component, fatalMessage);
}

}  // namespace tessary::files
