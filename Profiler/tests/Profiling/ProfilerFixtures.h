// Sessions with a hand-driven clock and fixed machine readings, so reports
// and traces come out the same on every run.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Core/Runtime/Clock.h"
#include "Profiler/Profiling/ProfilingSession.h"
#include "Core/tests/TestSupport/SourcePath.h"

namespace tessary::profiler::testing {

// Each reading moves the figures on, as a real run would.
inline std::function<ProfilingSample()> steppingSampler() {
  auto count = std::make_shared<int>(0);
  return [count] {
    const int n = ++*count;
    return ProfilingSample{n * 1048576LL, 0, n * 2 * 1048576LL, 100 * 1048576LL + n * 524288LL, 0.5 * n,
                           10 * n};
  };
}

struct ScriptedSession {
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<ProfilingSession> session;

  explicit ScriptedSession(ProfilingConfig config = ProfilingConfig::singleRun()) {
    session = Clock::withClock(clock, [&] {
      return std::make_shared<ProfilingSession>(
          config, "tests", ProfilingEnvironment{steppingSampler(), "x86_64", 16, "SESSION-1"});
    });
  }
  void advanceMs(int ms) { clock->advance(std::chrono::milliseconds(ms)); }
};

inline std::filesystem::path goldenPath(const std::string& name) {
  return tessary::testing::sourceFolder(__FILE__) / "golden" / name;
}

inline std::string readGolden(const std::string& name) {
  std::ifstream in(goldenPath(name), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// With TESSARY_UPDATE_GOLDEN set, rewrites the golden file instead.
inline std::string golden(const std::string& name, const std::string& actual) {
  if (std::getenv("TESSARY_UPDATE_GOLDEN")) {
    std::ofstream(goldenPath(name), std::ios::binary) << actual;
  }
  return readGolden(name);
}

}  // namespace tessary::profiler::testing
