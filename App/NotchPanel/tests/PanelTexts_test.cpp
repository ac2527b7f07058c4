#include "App/NotchPanel/PanelTexts.h"

#include <gtest/gtest.h>

#include <cmath>

#include "App/NotchPanel/PanelMessages.h"

namespace tessary {
namespace {

using namespace panel_texts;
using P = DictatePhase;
using A = PanelActivity;

DictationResult result(bool inserted) { return {"doc-1", "hello", std::nullopt, "Editor", "org.example.editor", inserted}; }

TEST(PanelTexts, HeaderStatusByModeAndOutcome) {
  EXPECT_EQ(headerStatus(Mode::ambient, true, P::idle, std::nullopt), "Call detected");
  EXPECT_EQ(headerStatus(Mode::ambient, false, P::idle, std::nullopt), "Capturing on-device");
  EXPECT_EQ(headerStatus(Mode::command, true, P::idle, std::nullopt), "Transforming selection");
  EXPECT_EQ(headerStatus(Mode::recall, false, P::idle, std::nullopt), "Querying memory");
  EXPECT_EQ(headerStatus(Mode::dictate, false, P::completed, result(false)), "Copied");
  EXPECT_EQ(headerStatus(Mode::dictate, false, P::completed, result(true)), "Inserted");
  EXPECT_EQ(headerStatus(Mode::dictate, false, P::done, result(false)), "Done");
  EXPECT_EQ(headerStatus(Mode::dictate, false, P::listening, std::nullopt), "Listening…");
}

TEST(PanelTexts, IslandAndCloseControlFollowTheActivity) {
  EXPECT_EQ(islandLabel(Mode::ambient, A::meeting, "12:04"), "Meeting running, 12:04. Click to reopen.");
  EXPECT_EQ(islandLabel(Mode::dictate, A::finishingDictation, "0:03"), "Dictate still working. Click to reopen.");
  EXPECT_EQ(islandLabel(Mode::recall, A::idle, "0:00"), "Recall. Click to reopen.");
  EXPECT_EQ(islandIndicator(A::dictating), IslandIndicator::elapsed);
  EXPECT_EQ(islandIndicator(A::rewriting), IslandIndicator::spinner);
  EXPECT_EQ(islandIndicator(A::dictationResult), IslandIndicator::none);

  auto live = closeControl(A::meeting);
  EXPECT_TRUE(live.collapses);
  EXPECT_EQ(live.help, "Collapse — the recording continues");
  EXPECT_EQ(live.accessibilityLabel, "Collapse. The recording continues.");
  auto working = closeControl(A::recalling);
  EXPECT_TRUE(working.collapses);
  EXPECT_EQ(working.help, "Collapse — this keeps running");
  auto idle = closeControl(A::dictationResult);
  EXPECT_FALSE(idle.collapses);
  EXPECT_EQ(idle.symbol, "xmark");
  EXPECT_EQ(idle.accessibilityLabel, "Dismiss");
}

TEST(PanelTexts, TabsAnnounceTheirLock) {
  std::optional<std::string> reason = "Recall is still running.";
  EXPECT_EQ(tabAccessibilityLabel(Mode::dictate, reason), "Dictate. Unavailable. Recall is still running.");
  EXPECT_EQ(tabAccessibilityLabel(Mode::dictate, std::nullopt), "Dictate");
  EXPECT_EQ(tabHelp(Mode::command, reason), *reason);
  EXPECT_EQ(tabHelp(Mode::command, std::nullopt), "Rewrite");
  EXPECT_EQ(cardSpacing(Mode::ambient, true), 10);
  EXPECT_EQ(cardSpacing(Mode::ambient, false), 6);
  EXPECT_EQ(cardSpacing(Mode::recall, false), 8);
}

TEST(PanelTexts, WarningRuleTakesFailurePhasesAndExactWarningNotes) {
  struct Case {
    P phase;
    std::string note;
    bool warning;
  };
  const Case cases[] = {
      {P::micError, "", true},
      {P::modelMissing, "Downloading the speech model… 42%", true},
      {P::noSpeech, "", true},
      {P::noAccess, "", true},
      {P::unavailable, "Another recording is using the microphone.", true},
      {P::completed, std::string(panel_messages::polishFailed), true},
      {P::completed, std::string(panel_messages::savedWithoutPolish), false},
      {P::done, std::string(panel_messages::copiedForPaste), false},
      {P::listening, std::string(panel_messages::accessibilityOff), true},
      {P::listening, std::string(panel_messages::vocabularyUnreadable), true},
      {P::completed, "Polish couldn't run — your text is unchanged.", false},  // straight apostrophe
      {P::completed, std::string(panel_messages::couldNotSave) + " ", false},
      {P::completed, "Polishing…", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isDictationWarning(c.phase, c.note), c.warning) << c.note;
}

TEST(PanelTexts, DictationCardSectionsAndResultTexts) {
  EXPECT_EQ(dictationSection(true, P::completed, true), DictationSection::replacement);
  EXPECT_EQ(dictationSection(false, P::completed, true), DictationSection::result);
  EXPECT_EQ(dictationSection(false, P::completed, false), DictationSection::none);
  EXPECT_EQ(dictationSection(false, P::modelMissing, false), DictationSection::speechModel);
  EXPECT_EQ(dictationSection(false, P::listening, false), DictationSection::none);

  EXPECT_EQ(statusRowText("", "Auto-Context"), "On-device · Auto-Context");
  EXPECT_EQ(statusRowText("Polishing…", "Auto-Context"), "Polishing…");
  EXPECT_EQ(resultOutcomeText(result(true)), "Inserted into Editor");
  EXPECT_EQ(resultOutcomeText(result(false)), "Copied — press Ctrl+V in Editor");
  EXPECT_EQ(resultAccessibilityLabel(result(false)), "Copied for Editor");
  EXPECT_EQ(resultAccessibilityLabel(result(true)), "Inserted into Editor");
}

TEST(PanelTexts, ReplacementMessagesAndSymbols) {
  ReplacementResult r{ReplacementResult::Replaced{}, "old", "new", "Editor", false};
  EXPECT_EQ(replacementMessage(r, false), "Replaced in Editor");
  EXPECT_EQ(replacementMessage(r, true), "Replacing in Editor…");
  EXPECT_EQ(replacementSymbol(r), "checkmark.circle.fill");
  r.undone = true;
  EXPECT_EQ(replacementMessage(r, false), "Restored the original in Editor");
  EXPECT_EQ(replacementMessage(r, true), "Replacing in Editor…");
  EXPECT_EQ(replacementSymbol(r), "arrow.uturn.backward");
  EXPECT_FALSE(replacementIsRefused(r));

  ReplacementResult copied{ReplacementResult::Copied{}, "old", "new", "that app", false};
  EXPECT_EQ(replacementMessage(copied, false),
            "Couldn’t edit that app directly — the new text is on your clipboard, press Ctrl+V");
  EXPECT_EQ(replacementSymbol(copied), "doc.on.clipboard");

  ReplacementResult refused{ReplacementResult::Refused{std::string(panel_messages::undoTextChanged)}, "o", "o", "Editor",
                            false};
  EXPECT_EQ(replacementMessage(refused, false), panel_messages::undoTextChanged);
  EXPECT_EQ(replacementSymbol(refused), "exclamationmark.triangle");
  EXPECT_TRUE(replacementIsRefused(refused));
}

TEST(PanelTexts, CommandCardRules) {
  EXPECT_EQ(selectionPreview(""), "…select text in any app, then pick a rewrite…");
  EXPECT_EQ(selectionPreview("hi"), "\u201Chi\u201D");

  EXPECT_TRUE(showsRewritePresets(true, "text", false, ""));
  EXPECT_FALSE(showsRewritePresets(false, "text", false, ""));
  EXPECT_FALSE(showsRewritePresets(true, "", false, ""));
  EXPECT_FALSE(showsRewritePresets(true, "text", true, ""));
  EXPECT_FALSE(showsRewritePresets(true, "text", false, "result"));

  EXPECT_EQ(busyStatusText(""), "Rewriting on-device…");
  EXPECT_EQ(busyStatusText("Listening for an instruction…"), "Listening for an instruction…");
  EXPECT_TRUE(showsTryAgain(false, "Select text, then try again."));
  EXPECT_FALSE(showsTryAgain(true, "Select text, then try again."));
  EXPECT_FALSE(showsTryAgain(false, "Select text, then try again"));

  EXPECT_TRUE(showsResultCopy(false, "Couldn’t apply that — try again.", "new", false));
  EXPECT_FALSE(showsResultCopy(false, "Couldn’t apply that — try again.", "new", true));
  EXPECT_FALSE(showsResultCopy(true, "Couldn’t apply that — try again.", "new", false));
  EXPECT_FALSE(showsResultCopy(false, "", "new", false));
}

TEST(PanelTexts, RecallAndOfferTexts) {
  EXPECT_EQ(recallQuestionText(""), "…ask your memory aloud…");
  EXPECT_EQ(recallQuestionText("Who?"), "Who?");
  EXPECT_EQ(followUpHelp(), "Ask another question in this thread (Alt+Z)");
  PanelKeyNames unbound;
  unbound.recall.reset();
  EXPECT_EQ(followUpHelp(unbound), "Ask another question in this thread");
  EXPECT_EQ(offerLine("Meeting call"), "Meeting call · transcribed on-device, nothing leaves your computer.");
}

TEST(PanelTexts, SurfaceOpacity) {
  EXPECT_DOUBLE_EQ(surfaceOpacity(false, 0.1), 0.3);
  EXPECT_DOUBLE_EQ(surfaceOpacity(false, 1.5), 1.0);
  EXPECT_DOUBLE_EQ(surfaceOpacity(false, std::nan("")), 0.8);
  EXPECT_DOUBLE_EQ(surfaceOpacity(false, 0.55), 0.55);
  EXPECT_DOUBLE_EQ(surfaceOpacity(true, 0.4), 1.0);
}

}  // namespace
}  // namespace tessary
