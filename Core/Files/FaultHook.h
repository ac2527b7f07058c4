// A file store's fault-injection hook: called with the name of the step that
// is about to run ("createDirectory", "encode", "write", "read", "decode",
// "remove") and the path it works on. Tests install one that throws to make a
// chosen step fail; the exception passes through the store unchanged.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace tessary::files {

using FaultHook = std::function<void(std::string_view step, const std::filesystem::path& path)>;

inline void runFaultHook(const FaultHook& hook, std::string_view step, const std::filesystem::path& path) {
  if (hook) hook(step, path);
}

}  // namespace tessary::files
