#include "App/Dictation/PillPresentation.h"

#include <gtest/gtest.h>

namespace tessary::dictation {
namespace {

using Mark = PillPresentation::Mark;
using Case = DictationState::Case;

TEST(PillPresentation, TextAndMarkFollowTheState) {
  struct Row {
    DictationState state;
    bool copied;
    std::string text;
    Mark mark;
  };
  const Row rows[] = {
      {DictationState::success("Sent."), false, "Sent.", Mark::inserted},
      {DictationState::success("Sent."), true, "Copied to clipboard", Mark::copied},
      {DictationState::error("Dictation needs the microphone"), false, "Dictation needs the microphone", Mark::warning},
      {DictationState::of(Case::hidden), false, "Ready", Mark::idleDot},
      {DictationState::of(Case::invoked), false, "Ready", Mark::idleDot},
      {DictationState::of(Case::listening), false, "Listening\u2026", Mark::listeningDot},
      {DictationState::of(Case::transcribing), false, "Transcribing\u2026", Mark::progress},
  };
  for (const auto& row : rows) {
    const auto p = PillPresentation::of(row.state, "Raw", row.copied);
    EXPECT_EQ(p.statusText, row.text);
    EXPECT_EQ(p.mark, row.mark);
    EXPECT_FALSE(p.showsModeChip);
  }
  EXPECT_TRUE(PillPresentation::of(DictationState{}, "raw", false).showsModeChip);
}

TEST(DrawerPresentation, MarksTextsAndWidths) {
  using State = DrawerPresentation::State;
  EXPECT_EQ(DrawerPresentation::of(State::hidden, "").mark, DrawerPresentation::Mark::redDot);
  EXPECT_EQ(DrawerPresentation::of(State::listening, "").text, "Listening\u2026");
  EXPECT_EQ(DrawerPresentation::of(State::listening, "").accessibilityValue, "Listening");
  EXPECT_EQ(DrawerPresentation::of(State::done, "hi").mark, DrawerPresentation::Mark::check);
  EXPECT_EQ(DrawerPresentation::of(State::transcribing, "hi there").text, "hi there");

  EXPECT_EQ(notchWidth(std::nullopt, 1, 1), 200);
  EXPECT_EQ(notchWidth(1512, std::nullopt, 600), 200);
  EXPECT_EQ(notchWidth(1000, 460, 460), 200);  // 80 exactly is implausible
  EXPECT_EQ(notchWidth(1000, 300, 300), 200);  // 400 exactly too
  EXPECT_EQ(notchWidth(1000, 400, 450), 150);
  EXPECT_EQ(drawerTabWidth(200), 440);
  EXPECT_EQ(drawerTabWidth(100), 380);
  EXPECT_EQ(drawerTabWidth(150), 390);
}

}  // namespace
}  // namespace tessary::dictation
