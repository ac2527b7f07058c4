#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Log/Log.h"

namespace tessary::log {
namespace {

TEST(LogTest, SinkSeesPrefixedLinesOnlyWhileItLives) {
  std::vector<std::string> seen;
  {
    ScopedSink sink([&](std::string_view text) { seen.emplace_back(text); });
    line("markdown", "wrote notes/a.md");
    line("[chunks] plain line");
  }
  line("markdown", "after the sink is gone");
  EXPECT_EQ(seen, (std::vector<std::string>{"[markdown] wrote notes/a.md", "[chunks] plain line"}));
}

}  // namespace
}  // namespace tessary::log
