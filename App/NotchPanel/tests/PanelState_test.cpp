#include "App/NotchPanel/PanelState.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

using Mode = RedesignPanel::Mode;
using P = DictatePhase;
using A = PanelActivity;

TEST(PanelState, ActivityRanksMeetingThenRewriteThenRecallThenPhase) {
  struct Case {
    PanelFlags flags;
    A expected;
  };
  const Case cases[] = {
      {{true, true, true, P::listening}, A::meeting},
      {{false, true, true, P::listening}, A::rewriting},
      {{false, false, true, P::completed}, A::recalling},
      {{false, false, false, P::idle}, A::idle},
      {{false, false, false, P::warming}, A::dictating},
      {{false, false, false, P::listening}, A::dictating},
      {{false, false, false, P::inserting}, A::dictating},
      {{false, false, false, P::finishing}, A::finishingDictation},
      {{false, false, false, P::done}, A::dictationResult},
      {{false, false, false, P::noSpeech}, A::dictationResult},
      {{false, false, false, P::micError}, A::dictationResult},
      {{false, false, false, P::noAccess}, A::dictationResult},
      {{false, false, false, P::modelMissing}, A::dictationResult},
      {{false, false, false, P::unavailable}, A::dictationResult},
      {{false, false, false, P::completed}, A::dictationResult},
  };
  for (const auto& c : cases) EXPECT_EQ(activityOf(c.flags), c.expected) << static_cast<int>(c.flags.phase);
}

TEST(PanelState, LiveAndCollapseFollowTheActivity) {
  struct Case {
    A activity;
    bool live;
    bool collapse;
  };
  const Case cases[] = {
      {A::idle, false, false},       {A::dictating, true, true},  {A::finishingDictation, false, true},
      {A::dictationResult, false, false}, {A::rewriting, false, true}, {A::recalling, false, true},
      {A::meeting, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isLive(c.activity), c.live) << static_cast<int>(c.activity);
    EXPECT_EQ(closeMeansCollapse(c.activity), c.collapse) << static_cast<int>(c.activity);
  }
}

TEST(PanelState, LockReasonsKeepTheRunningModeOpen) {
  const std::optional<std::string> none;
  const std::optional<std::string> busy = "Another recording is using the microphone.";
  struct Case {
    A activity;
    Mode open;  // the mode that stays open
    std::optional<std::string> reason;
  };
  const Case cases[] = {
      {A::rewriting, Mode::command, "Rewrite is still running."},
      {A::recalling, Mode::recall, "Recall is still running."},
      {A::meeting, Mode::ambient, "A meeting is recording — stop it first."},
      {A::dictating, Mode::dictate, "Finish the dictation first — tap Ctrl+Alt+Space or press Stop."},
      {A::finishingDictation, Mode::dictate, "Finish the dictation first — tap Ctrl+Alt+Space or press Stop."},
  };
  for (const auto& c : cases) {
    for (auto mode : RedesignPanel::allModes) {
      auto expected = mode == c.open ? none : c.reason;
      // An outside reason never replaces the panel's own.
      EXPECT_EQ(lockReason(c.activity, mode, busy), expected) << static_cast<int>(c.activity);
    }
  }
  for (auto activity : {A::idle, A::dictationResult}) {
    for (auto mode : RedesignPanel::allModes) {
      EXPECT_EQ(lockReason(activity, mode, busy), busy);
      EXPECT_EQ(lockReason(activity, mode, none), none);
    }
  }
}

TEST(PanelState, PhaseCaptions) {
  const std::pair<P, const char*> cases[] = {
      {P::idle, "Tap Ctrl+Alt+Space to talk"},
      {P::warming, "Warming up…"},
      {P::listening, "Listening…"},
      {P::inserting, "Inserting text"},
      {P::finishing, "Finishing…"},
      {P::done, "Done"},
      {P::noSpeech, "No speech detected"},
      {P::micError, "Microphone unavailable"},
      {P::noAccess, "Enable Accessibility to type here"},
      {P::modelMissing, "Speech model not downloaded"},
      {P::unavailable, "Not right now"},
      {P::completed, "Inserted"},
  };
  for (const auto& [phase, caption] : cases) EXPECT_EQ(phaseCaption(phase), caption);
  PanelKeyNames keys;
  keys.dictation = "Super+D";
  EXPECT_EQ(phaseCaption(P::idle, keys), "Tap Super+D to talk");
}

TEST(PanelState, ReplacementControls) {
  using C = ReplacementResult::Control;
  ReplacementResult replaced{ReplacementResult::Replaced{}, "a", "b", "Editor", false};
  EXPECT_EQ(replaced.controls(), (std::vector<C>{C::undo, C::done}));
  replaced.undone = true;
  EXPECT_EQ(replaced.controls(), (std::vector<C>{C::done}));
  ReplacementResult refused{ReplacementResult::Refused{"No."}, "a", "b", "Editor", false};
  EXPECT_EQ(refused.controls(), (std::vector<C>{C::copy, C::done}));
  ReplacementResult copied{ReplacementResult::Copied{}, "a", "b", "Editor", false};
  EXPECT_EQ(copied.controls(), (std::vector<C>{C::copy, C::done}));
}

TEST(RedesignPanel, ModesParseOnlyTheirRawValues) {
  for (auto mode : RedesignPanel::allModes) EXPECT_EQ(RedesignPanel::caseIndex(RedesignPanel::rawValue(mode)), mode);
  EXPECT_FALSE(RedesignPanel::caseIndex("Dictate"));
  EXPECT_FALSE(RedesignPanel::caseIndex(""));
  EXPECT_EQ(RedesignPanel::title(Mode::command), "Rewrite");
  EXPECT_EQ(RedesignPanel::title(Mode::ambient), "Meeting");
  EXPECT_EQ(RedesignPanel::ambientHint("Ask"), "Ask a question about this meeting");
  EXPECT_EQ(RedesignPanel::ambientHint("Later"), "Later");
  EXPECT_EQ(RedesignPanel::rewriteHint("Make formal"), "Make formal");
}

}  // namespace
}  // namespace tessary
