// Window titles over the accessibility bus, from a real Qt window.
#include "Platform/CallEvidence/AccessibleFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "TestFieldProcess.h"

namespace tessary::platform::callevidence {
namespace {

TEST(AccessibleFramesTest, ReadsTheTitlesOfAProcesssWindows) {
  // Asked before the window exists, so a stale list of applications would miss it.
  ASSERT_TRUE(accessibilityBusAnswers()) << "the test services start the accessibility bus";
  EXPECT_EQ(accessibleFrameTitles({-5}), std::vector<std::string>{});
  testing::TestFieldProcess field;
  ASSERT_TRUE(field.ready());
  std::optional<std::vector<std::string>> titles;
  for (int i = 0; i < 50; ++i) {
    titles = accessibleFrameTitles({field.pid()});
    if (titles && !titles->empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(titles.has_value());
  EXPECT_NE(std::find(titles->begin(), titles->end(), "Test field"), titles->end());
}

}  // namespace
}  // namespace tessary::platform::callevidence
