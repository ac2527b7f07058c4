// Against the test desktop (scripts/test-services.sh): the PulseAudio daemon
// with its null sinks, the Xvfb display with XTest, the accessibility bus.
#include "Platform/Permissions/DesktopProbes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace tessary::platform {
namespace {
namespace fs = std::filesystem;

// Sets an environment variable for one scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DesktopProbesTest, AudioServerAnswersAboutItsDefaultSourceAndSinkMonitor) {
  const AudioDeviceAnswers answers = probeAudioDevices();
  EXPECT_EQ(answers.defaultSource, ProbeAnswer::yes);
  EXPECT_EQ(answers.defaultSinkMonitor, ProbeAnswer::yes);

  ScopedVariable server("PULSE_SERVER", "unix:/nonexistent/tessary/native");
  const AudioDeviceAnswers none = probeAudioDevices(std::chrono::milliseconds(500));
  EXPECT_EQ(none.defaultSource, ProbeAnswer::unanswered);
  EXPECT_EQ(none.defaultSinkMonitor, ProbeAnswer::unanswered);
}

TEST(DesktopProbesTest, SyntheticInputOnTheDisplayAndNoneWithoutOne) {
  EXPECT_EQ(syntheticInputAvailable(), ProbeAnswer::yes);
  ScopedVariable display("DISPLAY", ":4711");
  EXPECT_EQ(syntheticInputAvailable(), ProbeAnswer::unanswered);
}

TEST(DesktopProbesTest, AccessibilityBusCanBeEnabled) {
  ASSERT_TRUE(enableAccessibility());
  EXPECT_EQ(accessibilityEnabled(), ProbeAnswer::yes);
}

TEST(DesktopProbesTest, FoldersAreReadableOrNot) {
  const fs::path folder = fs::temp_directory_path() / ("tessary-probe-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  EXPECT_EQ(readableFolder(folder), ProbeAnswer::yes);
  EXPECT_EQ(readableFolder(folder / "missing"), ProbeAnswer::no);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace tessary::platform
