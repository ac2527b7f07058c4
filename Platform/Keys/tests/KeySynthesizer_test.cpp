// Synthetic keys typed into a real text field in another process.
#include "Platform/Keys/KeySynthesizer.h"

#include "Platform/Accessibility/AxElement.h"
#include "Platform/Accessibility/FocusTracker.h"
#include "TestFieldProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace tessary::platform::keys {
namespace {

using platform::testing::TestFieldProcess;

bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 60; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(KeySynthesizer, TypesUnicodeTextAndErasesCharacters) {
  ASSERT_TRUE(syntheticKeysAvailable());
  TestFieldProcess field({"--text=start"});
  ASSERT_TRUE(field.ready());

  const std::string typed = " h\xC3\xA9llo \xF0\x9F\x98\x80";
  ASSERT_TRUE(postText(typed));
  EXPECT_TRUE(eventually([&] { return field.text() == "start" + typed; })) << field.text();

  ASSERT_TRUE(postBackspace());
  ASSERT_TRUE(postBackspace());
  EXPECT_TRUE(eventually([&] { return field.text() == "start h\xC3\xA9llo"; })) << field.text();
}

}  // namespace
}  // namespace tessary::platform::keys

namespace tessary::platform::keys {
namespace {

TEST(KeySynthesizer, PastesWithTheControlChord) {
  TestFieldProcess field({"--text=start"});
  ASSERT_TRUE(field.ready());
  field.copy(" pasted");
  ASSERT_TRUE(postPaste(false));
  EXPECT_TRUE(eventually([&] { return field.text() == "start pasted"; })) << field.text();
}

}  // namespace
}  // namespace tessary::platform::keys
