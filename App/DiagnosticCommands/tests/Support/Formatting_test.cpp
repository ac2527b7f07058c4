#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "App/DiagnosticCommands/Support/JSONText.h"
#include "App/DiagnosticCommands/Support/PrintfFormat.h"
#include "App/DiagnosticCommands/Support/SwiftForms.h"

namespace tessary::headless {
namespace {

TEST(Formatted, PrintfConversions) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::string got;
    const char* expected;
  };
  const Case cases[] = {
      {formatted("%d segments", {42}), "42 segments"},
      {formatted("%.1f tok/s", {12.345}), "12.3 tok/s"},
      {formatted("[%6.1f]", {3.14159}), "[   3.1]"},
      {formatted("%d:%02d", {3, 7}), "3:07"},
      {formatted("%@ — %@", {"a", std::string("b")}), "a — b"},
      {formatted("%.0f%%", {49.5}), "50%"},
      {formatted("%.1f", {nan}), "nan"},
      {formatted("%.1f", {-nan}), "nan"},
      {formatted("%6.1f", {-nan}), "   nan"},
      {formatted("%ld items", {7L}), "7 items"},
      {formatted("%d", {2.9}), "2"},
      {formatted("%.2f", {3}), "3.00"},
      {formatted("%d and %d", {1}), "1 and "},
      {formatted("100%", {}), "100%"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(SwiftForms, DoublesInShortestRoundTripForm) {
  struct Case {
    double value;
    const char* expected;
  };
  const Case cases[] = {
      {2.0, "2.0"},       {0.1, "0.1"},          {-1.5, "-1.5"},       {0.0, "0.0"},
      {-0.0, "-0.0"},     {1.0 / 3, "0.3333333333333333"}, {123456.0, "123456.0"},
      {0.0001, "0.0001"}, {0.00001, "1e-05"},    {1e16, "1e+16"},      {1234.5678, "1234.5678"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"}, {-INFINITY, "-inf"}, {2.5e-7, "2.5e-07"},
  };
  for (const auto& c : cases) EXPECT_EQ(doubleDescription(c.value), c.expected) << c.value;
  EXPECT_EQ(floatDescription(0.1f), "0.1");
  EXPECT_EQ(floatDescription(2.0f), "2.0");
  EXPECT_EQ(floatDescription(1e8f), "1e+08");
}

TEST(SwiftForms, ListsAndMaps) {
  EXPECT_EQ(textListDescription({}), "[]");
  EXPECT_EQ(textListDescription({"a", "b"}), "[\"a\", \"b\"]");
  EXPECT_EQ(textListDescription({"say \"hi\"\n"}), "[\"say \\\"hi\\\"\\n\"]");
  EXPECT_EQ(listDescription({"1", "2"}), "[1, 2]");
  EXPECT_EQ(mapDescription({}), "[:]");
  EXPECT_EQ(mapDescription({{quotedText("k"), "1"}}), "[\"k\": 1]");
  EXPECT_EQ(mapDescription({{quotedText("a"), "1"}, {quotedText("b"), "2.0"}}), "[\"a\": 1, \"b\": 2.0]");
}

TEST(SortedJSONText, CompactSortedWithEscapedSlashes) {
  const json::Value value{{"z", 1}, {"a/b", "x/y é"}, {"m", {2.0, 0.5, 1e16, -3}}, {"n", nullptr}, {"t", true},
                          {"o", json::Value::object()}};
  EXPECT_EQ(sortedJSONText(value),
            "{\"a\\/b\":\"x\\/y é\",\"m\":[2,0.5,1e+16,-3],\"n\":null,\"o\":{},\"t\":true,\"z\":1}");
}

}  // namespace
}  // namespace tessary::headless
