// Momentary readings of the process and the machine for the profiler. Each
// read is independent and never fails: what cannot be measured reads 0.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace tessary::profiler {

struct SystemMetrics {
  SystemMetrics() = delete;

  // The tensor framework's CPU memory, counted by an allocator wrapper that
  // `mlxMemory` installs on first use. The framework keeps no buffer cache
  // here, so `cacheBytes` is 0.
  struct MLXMemorySnapshot {
    std::int64_t activeBytes = 0;
    std::int64_t cacheBytes = 0;
    std::int64_t peakBytes = 0;

    double activeMB() const;
    double cacheMB() const;
    double peakMB() const;
  };

  // The first card under `drmRoot` whose "device/gpu_busy_percent" holds an
  // integer, else 0.
  static std::int64_t gpuUtilization(const std::filesystem::path& drmRoot = "/sys/class/drm");
  // User plus system time of this process, seconds.
  static double processCPUTime();
  // Resident plus swapped memory of this process, bytes; 0 when unreadable.
  static std::int64_t processFootprint();
  static MLXMemorySnapshot mlxMemory();
  // The machine name uname reports ("x86_64", "aarch64").
  static std::string deviceArchitecture();
  // Nothing to clear: the CPU allocator keeps no buffer cache.
  static void clearGPUCache() {}
};

// Installs the counting allocator (idempotent); later framework allocations
// are counted.
void installFrameworkMemoryCounters();

}  // namespace tessary::profiler
