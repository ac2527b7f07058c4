#include "Profiler/Profiling/SystemMetrics.h"

#include <sys/resource.h>
#include <sys/utsname.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "Core/System/MemoryFootprint.h"
#include "Profiler/Profiling/FrameworkMemoryCounters.h"
#include "Profiler/Profiling/ProfilingTypes.h"

namespace tessary::profiler {

double SystemMetrics::MLXMemorySnapshot::activeMB() const { return static_cast<double>(activeBytes) / kBytesPerMB; }
double SystemMetrics::MLXMemorySnapshot::cacheMB() const { return static_cast<double>(cacheBytes) / kBytesPerMB; }
double SystemMetrics::MLXMemorySnapshot::peakMB() const { return static_cast<double>(peakBytes) / kBytesPerMB; }

std::int64_t SystemMetrics::gpuUtilization(const std::filesystem::path& drmRoot) {
  std::error_code error;
  std::vector<std::filesystem::path> cards;
  for (std::filesystem::directory_iterator it(drmRoot, error), end; !error && it != end; it.increment(error)) {
    const auto name = it->path().filename().string();
    // "card0", not the connector entries such as "card0-DP-1".
    if (name.starts_with("card") && name.find('-') == std::string::npos) cards.push_back(it->path());
  }
  std::sort(cards.begin(), cards.end());
  for (const auto& card : cards) {
    std::ifstream in(card / "device" / "gpu_busy_percent");
    std::int64_t percent = 0;
    if (in >> percent) return percent;
  }
  return 0;
}

double SystemMetrics::processCPUTime() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::int64_t SystemMetrics::processFootprint() { return MemoryFootprint::current().value_or(0); }

SystemMetrics::MLXMemorySnapshot SystemMetrics::mlxMemory() {
  installFrameworkMemoryCounters();
  const auto counts = frameworkMemoryCounts();
  return MLXMemorySnapshot{counts.liveBytes, 0, counts.highWaterBytes};
}

std::string SystemMetrics::deviceArchitecture() {
  utsname names{};
  if (uname(&names) != 0) return "unknown";
  return names.machine;
}

}  // namespace tessary::profiler
