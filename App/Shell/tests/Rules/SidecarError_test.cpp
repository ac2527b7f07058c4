#include "App/Shell/Rules/SidecarError.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

TEST(SidecarErrorTest, DescriptionsAreBuiltFromThePayloadAsGiven) {
  struct Case {
    SidecarError error;
    std::string text;
  };
  const Case cases[] = {
      {SidecarError::unreadable("vocabulary"), "Your vocabulary couldn’t be read."},
      {SidecarError::unwritable("templates", "The disk is full."),
       "Your templates couldn’t be saved: The disk is full."},
      {SidecarError::wouldOverwriteUnreadable("accepted action items"),
       "Your accepted action items couldn’t be read, so nothing was changed — the existing file was left "
       "alone."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.errorDescription(), c.text);
    EXPECT_STREQ(c.error.what(), c.text.c_str());
  }
}

TEST(SidecarErrorTest, EqualityComparesCaseAndEveryString) {
  EXPECT_EQ(SidecarError::unreadable("templates"), SidecarError::unreadable("templates"));
  EXPECT_NE(SidecarError::unreadable("templates"), SidecarError::wouldOverwriteUnreadable("templates"));
  EXPECT_NE(SidecarError::unwritable("templates", "a"), SidecarError::unwritable("templates", "b"));
  EXPECT_NE(SidecarError::unreadable("templates"), SidecarError::unreadable("vocabulary"));
}

}  // namespace
}  // namespace tessary
