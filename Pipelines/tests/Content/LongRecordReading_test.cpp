#include "Pipelines/Content/LongRecordReading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "Pipelines/tests/Support/Golden.h"
#include "Core/tests/TestSupport/SourcePath.h"

namespace tessary {
namespace {

const std::filesystem::path kGolden = tessary::testing::sourceFolder(__FILE__) / "golden";

TEST(LongRecordReadingTest, TheMeetingPlansPromptsMatchTheirGoldenTexts) {
  const auto& plan = LongRecordReading::meetingSummaries();
  EXPECT_EQ(plan.windowPrompt(2, 3, "Ana: first line\n\nBen: second line"),
            pipelines::testing::readGolden(kGolden, "meeting-window.txt"));
  // The lead is never part of a meeting window prompt.
  EXPECT_EQ(plan.contextualWindowPrompt(2, 3, "Ana: first line\n\nBen: second line", "Ana: earlier"),
            plan.windowPrompt(2, 3, "Ana: first line\n\nBen: second line"));
  EXPECT_EQ(plan.combine({"First summary.", "Second summary\nover two lines."}),
            pipelines::testing::readGolden(kGolden, "meeting-combine.txt"));
  EXPECT_EQ(plan.combineWindows(
                {{"window one", "First summary."}, {"window two", "Second summary\nover two lines."}}),
            pipelines::testing::readGolden(kGolden, "meeting-combine.txt"));
}

TEST(LongRecordReadingTest, ASimplePlanCutsByLinesWithoutLeadOrSections) {
  std::vector<std::int64_t> parts;
  const LongRecordReading plan(
      [&](std::int64_t part, std::int64_t, const std::string& window) {
        parts.push_back(part);
        return "P:" + window;
      },
      [](const std::vector<std::string>& summaries) {
        return std::to_string(summaries.size()) + " summaries";
      });
  EXPECT_FALSE(plan.readsEveryRecord);
  EXPECT_EQ(plan.leadWords, 0);
  EXPECT_FALSE(plan.sections.has_value());
  EXPECT_EQ(plan.sectionedAboveWords, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(plan.finish(" kept as is \n"), " kept as is \n");
  EXPECT_EQ(plan.chunk("a b\nc d\ne", 2), (std::vector<std::string>{"a b", "c d", "e"}));
  EXPECT_EQ(plan.contextualWindowPrompt(4, 5, "w", "ignored lead"), "P:w");
  EXPECT_EQ(parts, std::vector<std::int64_t>{4});
  EXPECT_EQ(plan.combineWindows({{"w1", "s1"}, {"w2", "s2"}}), "2 summaries");
}

}  // namespace
}  // namespace tessary
