// A test process must never open or write the user's real data. Stores call
// `guardAgainstProductionData` before they take a root or open a file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tessary::files {

// Whether this process runs tests: the environment has TESSARY_TEST_PROCESS
// (any value, also empty) or XCTestConfigurationFilePath, a GoogleTest shard
// runner set GTEST_SHARD_INDEX or GTEST_TOTAL_SHARDS, or the executable's name
// ends in "_tests" or "_test". Worked out once per process, thread-safe.
bool isTestProcess();

// The rule above applied to given "NAME=value" entries and argv[0].
bool looksLikeTestProcess(const std::vector<std::string>& environment, std::string_view argv0);

// Writes "Fatal error: " and the message to standard error and aborts.
[[noreturn]] void stopWithFatalError(std::string_view message);

// In a test process, stops the process when `path` is inside the production
// data root. The fatal message is `fatalMessage` when given, otherwise a
// sentence naming the component and the path.
void guardAgainstProductionData(const std::filesystem::path& path, std::string_view component,
                                std::string_view fatalMessage = {});

// The same guard with the root and the test-process flag given.
void guardAgainstDataRoot(const std::filesystem::path& path, const std::filesystem::path& root,
                          bool testProcess, std::string_view component, std::string_view fatalMessage = {});

}  // namespace tessary::files
