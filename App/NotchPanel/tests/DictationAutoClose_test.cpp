#include "App/NotchPanel/DictationAutoClose.h"

#include <gtest/gtest.h>

#include "App/NotchPanel/PanelMessages.h"

namespace tessary {
namespace {

using B = DictationResultClose;
using C = DictationAutoClose::Countdown;
using P = DictatePhase;
using namespace std::chrono_literals;

// An open, expanded dictation card with an inserted result, pointer away.
DictationAutoClose::Panel finished(P phase = P::completed) {
  DictationAutoClose::Panel panel;
  panel.presented = true;
  panel.phase = phase;
  if (phase == P::completed) panel.wasInserted = true;
  return panel;
}

TEST(DictationAutoClose, CountdownRule) {
  using Panel = DictationAutoClose::Panel;
  auto with = [](Panel panel, auto change) {
    change(panel);
    return panel;
  };
  struct Case {
    const char* name;
    B behavior;
    Panel panel;
    std::optional<C> expected;
  };
  const Case cases[] = {
      {"auto at done", B::closeAutomatically, finished(P::done), C::wordsTyped},
      {"auto at completed", B::closeAutomatically, finished(), C::wordsTyped},
      {"auto while listening", B::closeAutomatically, finished(P::listening), std::nullopt},
      {"polish at done", B::keepForPolish, finished(P::done), std::nullopt},
      {"polish at completed", B::keepForPolish, finished(), C::polishReady},
      {"manual", B::keepUntilClosed, finished(), std::nullopt},
      {"other mode", B::closeAutomatically, with(finished(), [](Panel& p) { p.mode = RedesignPanel::Mode::recall; }),
       std::nullopt},
      {"hidden", B::closeAutomatically, with(finished(), [](Panel& p) { p.presented = false; }), std::nullopt},
      {"collapsed", B::closeAutomatically, with(finished(), [](Panel& p) { p.collapsed = true; }), std::nullopt},
      {"replacement", B::closeAutomatically, with(finished(), [](Panel& p) { p.hasReplacement = true; }),
       std::nullopt},
      {"transforming", B::closeAutomatically, with(finished(), [](Panel& p) { p.isTransforming = true; }),
       std::nullopt},
      {"acted on", B::keepForPolish, with(finished(), [](Panel& p) { p.actedOn = true; }), std::nullopt},
      {"warning note", B::closeAutomatically,
       with(finished(), [](Panel& p) { p.note = panel_messages::couldNotSave; }), std::nullopt},
      {"saved without polish", B::closeAutomatically,
       with(finished(), [](Panel& p) { p.note = panel_messages::savedWithoutPolish; }), C::wordsTyped},
      {"clipboard note at done", B::closeAutomatically,
       with(finished(P::done), [](Panel& p) { p.note = panel_messages::copiedForPaste; }), std::nullopt},
      {"copied result", B::closeAutomatically, with(finished(), [](Panel& p) { p.wasInserted = false; }),
       std::nullopt},
      {"copied result, polish", B::keepForPolish, with(finished(), [](Panel& p) { p.wasInserted = false; }),
       std::nullopt},
      {"pointer over result", B::closeAutomatically, with(finished(), [](Panel& p) { p.pointerInside = true; }),
       std::nullopt},
      {"pointer at done", B::closeAutomatically, with(finished(P::done), [](Panel& p) { p.pointerInside = true; }),
       std::nullopt},
      {"polish, completed without result", B::keepForPolish,
       with(finished(), [](Panel& p) { p.wasInserted.reset(); }), std::nullopt},
  };
  for (const auto& c : cases) {
    auto rule = DictationAutoClose::countdown(c.behavior, c.panel);
    EXPECT_EQ(rule ? std::optional(rule->first) : std::nullopt, c.expected) << c.name;
  }
  EXPECT_EQ(DictationAutoClose::countdown(B::closeAutomatically, finished())->second, 3000ms);
  EXPECT_EQ(DictationAutoClose::countdown(B::keepForPolish, finished())->second, 5000ms);
}

TEST(DictationAutoClose, UpdateNeverExtendsARunningCountdown) {
  DictationAutoClose rules;
  rules.update(finished(P::done), B::closeAutomatically, 10s);
  EXPECT_FALSE(rules.deadline()) << "no session, no countdown";

  rules.start("s1");
  rules.update(finished(P::done), B::closeAutomatically, 10s);
  EXPECT_EQ(rules.deadline(), std::optional(13s));
  // Caption and elapsed changes, and done → completed, keep the deadline.
  rules.update(finished(P::done), B::closeAutomatically, 11s);
  rules.update(finished(P::completed), B::closeAutomatically, 12s);
  EXPECT_EQ(rules.deadline(), std::optional(13s));
  EXPECT_EQ(rules.counting(), C::wordsTyped);

  // The rule failing clears it; holding again restarts it in full.
  auto pointer = finished();
  pointer.pointerInside = true;
  rules.update(pointer, B::closeAutomatically, 12500ms);
  EXPECT_FALSE(rules.deadline());
  EXPECT_FALSE(rules.counting());
  rules.update(finished(), B::closeAutomatically, 14s);
  EXPECT_EQ(rules.deadline(), std::optional(17s));

  // Another kind of countdown starts afresh.
  rules.update(finished(), B::keepForPolish, 15s);
  EXPECT_EQ(rules.counting(), C::polishReady);
  EXPECT_EQ(rules.deadline(), std::optional(20s));

  // A new session clears the countdown at once.
  rules.start("s2");
  EXPECT_EQ(rules.session(), std::optional<NotchSessionID>("s2"));
  EXPECT_FALSE(rules.deadline());
}

}  // namespace
}  // namespace tessary
