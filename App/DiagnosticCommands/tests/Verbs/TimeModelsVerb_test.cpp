#include "App/DiagnosticCommands/Verbs/TimeModelsVerb.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"

namespace tessary::headless {
namespace {

TEST(TimeModelsVerb, ColdEnglishAndDetectionThenWarmEnglish) {
  std::vector<std::string> loads;
  OutputCapture capture;
  runTimeModels([&](std::string_view code) {
    loads.emplace_back(code);
    return code != "auto";  // a failed load is timed all the same
  });
  EXPECT_EQ(loads, (std::vector<std::string>{"en-US", "auto", "en-US"}));
  const std::string out = std::regex_replace(capture.out(), std::regex("[0-9]+\\.[0-9]+s"), "<t>s");
  EXPECT_EQ(out, "en-US → latin/560ms : <t>s to load\nauto → multilingual/560ms : <t>s to load\n"
                 "en-US (warm reuse): <t>s\n");
  EXPECT_TRUE(std::regex_search(capture.out(), std::regex("warm reuse\\): [0-9]+\\.[0-9]{2}s\n$")));
  EXPECT_EQ(capture.err(), "");
}

}  // namespace
}  // namespace tessary::headless
