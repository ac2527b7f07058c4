#include "App/Dictation/DictationResultClose.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

TEST(DictationResultClose, RawValuesRoundTripExactly) {
  for (auto value : allDictationResultCloses) EXPECT_EQ(dictationResultClose(rawValue(value)), value);
  EXPECT_EQ(rawValue(DictationResultClose::closeAutomatically), "auto");
  EXPECT_EQ(rawValue(DictationResultClose::keepForPolish), "polish");
  EXPECT_EQ(rawValue(DictationResultClose::keepUntilClosed), "manual");
  EXPECT_FALSE(dictationResultClose("Auto"));
  EXPECT_FALSE(dictationResultClose(""));
}

}  // namespace
}  // namespace tessary
