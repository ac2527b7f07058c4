#include "App/Dictation/DictationController.h"

#include <gtest/gtest.h>

namespace tessary::dictation {
namespace {

using Case = DictationState::Case;

TEST(DictationController, ListenPublishesInvokedThenListeningAndClearsTheFallback) {
  DictationController controller;
  std::vector<Case> seen;
  controller.observe([&] { seen.push_back(controller.state().kind); });
  controller.setDidFallBackToClipboard(true);
  seen.clear();
  controller.listen();
  EXPECT_FALSE(controller.didFallBackToClipboard());
  EXPECT_EQ(seen, (std::vector<Case>{Case::hidden, Case::invoked, Case::listening}));
  EXPECT_EQ(controller.modeName(), "Raw");
}

TEST(DictationController, BeginTranscribingMovesOnlyFromListening) {
  for (const auto& from : {DictationState::of(Case::hidden), DictationState::of(Case::invoked),
                           DictationState::of(Case::transcribing), DictationState::success("done"),
                           DictationState::error("failed")}) {
    DictationController controller;
    controller.setState(from);
    controller.beginTranscribing();
    EXPECT_EQ(controller.state(), from);
  }
  DictationController controller;
  controller.listen();
  controller.beginTranscribing();
  EXPECT_EQ(controller.state().kind, Case::transcribing);
}

TEST(DictationController, StatesCompareTheirTextsOnlyForSuccessAndError) {
  EXPECT_EQ(DictationState::error("a"), DictationState::error("a"));
  EXPECT_FALSE(DictationState::error("a") == DictationState::error("b"));
  EXPECT_FALSE(DictationState::success("a") == DictationState::error("a"));
  EXPECT_EQ(DictationState::of(Case::listening), DictationState::of(Case::listening));
}

}  // namespace
}  // namespace tessary::dictation
