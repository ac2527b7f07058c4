#include "App/EvaluationCommands/OptionValues.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

using Words = std::vector<std::string>;

TEST(OptionValue, FirstOccurrenceOnlyAndDoubleDashIsAbsent) {
  struct Case {
    Words arguments;
    const char* option;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {{"tessary", "--ask", "q", "--thread", "t1", "--thread", "t2"}, "--thread", "t1"},
      {{"tessary", "--ask", "q", "--thread", "t1"}, "--out", std::nullopt},
      {{"tessary", "--ask", "q", "--thread"}, "--thread", std::nullopt},
      {{"tessary", "--ask", "q", "--thread", "--all-sources"}, "--thread", std::nullopt},
      {{"tessary", "--thread", "-1"}, "--thread", "-1"},
      {{"tessary", "--thread", "--all-sources", "--thread", "t2"}, "--thread", std::nullopt},
      {{"tessary", "--search", "budget review"}, "--search", "budget review"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    EXPECT_EQ(optionValue(c.option, c.arguments), c.expected);
  }
}

TEST(IntOptionValue, AcceptsOnlySignedDecimalIntegers) {
  struct Case {
    const char* value;
    std::optional<std::int64_t> expected;
  };
  const Case cases[] = {
      {"3", 3},
      {"+7", 7},
      {"-12", -12},
      {"007", 7},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"", std::nullopt},
      {" 3", std::nullopt},
      {"3 ", std::nullopt},
      {"2.5", std::nullopt},
      {"0x10", std::nullopt},
      {"+-1", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const Words arguments{"tessary", "--diarize", "doc", "--count", c.value};
    EXPECT_EQ(intOptionValue("--count", arguments), c.expected);
  }
  EXPECT_EQ(intOptionValue("--count", Words{"tessary", "--diarize", "doc"}), std::nullopt);
  EXPECT_EQ(intOptionValue("--count", Words{"tessary", "--count", "--force"}), std::nullopt);
}

}  // namespace
}  // namespace tessary
