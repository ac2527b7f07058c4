// The physical memory footprint of this process: resident memory plus what
// the kernel swapped out, from /proc/self/smaps_rollup (or /proc/self/status
// on kernels without it). Engines record it around model loads; diagnostics
// sample it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tessary::MemoryFootprint {

// The footprint in bytes; none when neither file can be read or parsed.
std::optional<int64_t> current();

// The footprint in mebibytes (bytes / 1048576, not rounded).
std::optional<double> currentMB();

// "Rss:" plus "Swap:" of an smaps_rollup text, in bytes. A missing "Swap:"
// counts as zero; a missing "Rss:" gives none.
std::optional<int64_t> parseSmapsRollup(std::string_view text);

// "VmRSS:" plus "VmSwap:" of a /proc/<pid>/status text, in bytes, on the same
// terms.
std::optional<int64_t> parseProcStatus(std::string_view text);

// The reading from the given files: the first when it can be read and
// parsed, else the second.
std::optional<int64_t> readFootprint(const std::filesystem::path& smapsRollup,
                                     const std::filesystem::path& status);

template <class T>
struct Measurement {
  T value;
  int64_t deltaBytes;
};

template <>
struct Measurement<void> {
  int64_t deltaBytes;
};

// Runs `operation` and returns its value with the change of the footprint
// across it (a failed reading counts as 0). An exception of the operation
// passes through unchanged, and nothing more is read.
template <class Operation>
auto measuring(Operation&& operation) -> Measurement<std::invoke_result_t<Operation&>> {
  using Value = std::invoke_result_t<Operation&>;
  const int64_t before = current().value_or(0);
  if constexpr (std::is_void_v<Value>) {
    std::invoke(operation);
    return Measurement<void>{current().value_or(0) - before};
  } else {
    Value value = std::invoke(operation);
    const int64_t after = current().value_or(0);
    return Measurement<Value>{std::move(value), after - before};
  }
}

}  // namespace tessary::MemoryFootprint
