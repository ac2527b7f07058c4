// The spoken command: the selection, a preset or spoken instruction, the
// rewrite and its replacement, and the hold let go on every way out.
#include <qcoro/qcorotask.h>

#include "DelegateFixture.h"
#include "FakeDictation.h"

namespace tessary::lifecycle::test {
namespace {

class SpokenCommand : public DelegateFixture {
 protected:
  void SetUp() override {
    DelegateFixture::SetUp();
    setRequiredModelsConfirmed(true);
    env.dictationServices = services;
    env.command.selectionByAccessibility = [this] {
      selectionGate.pass();
      return accessibleSelection;
    };
    env.command.primarySelection = [this] { return primary; };
    env.command.rewriteText = [this](const std::string& text, const std::string& instruction) {
      rewriteGate.pass();
      return rewriteAnswer.value_or(instruction + ": " + text);
    };
    env.command.applyReplacement = [this](const std::string& exact, const std::string& replacement) {
      replaced.emplace_back(exact, replacement);
    };
  }
  bool commandEnded(AppDelegate& d) {
    bool ended = false;
    auto wait = [&]() -> QCoro::Task<> {
      co_await d.commandFinished();
      ended = true;
    };
    auto waiting = wait();
    for (int i = 0; i < 200 && !ended; ++i) {
      spinFor(2);
      if (clock->sleeperCount() > 0) clock->advance(std::chrono::milliseconds(300));
    }
    return spinUntil([&] { return ended; });
  }
  std::shared_ptr<FakeDictation> services = std::make_shared<FakeDictation>();
  std::optional<std::string> accessibleSelection = std::string("  teh report is late \n");
  std::optional<std::string> primary;
  std::optional<std::string> rewriteAnswer;
  Gate rewriteGate, selectionGate;
  std::vector<std::pair<std::string, std::string>> replaced;
};

TEST_F(SpokenCommand, RewritesTheSelectionByAPresetInPlace) {
  selectionGate.close();
  auto& d = make();
  d.startCommand();
  EXPECT_TRUE(d.isRunningCommand());
  EXPECT_TRUE(d.isCaptureBusy()) << "held while the selection is read";
  selectionGate.open();
  ASSERT_TRUE(commandEnded(d));
  EXPECT_FALSE(d.isRunningCommand()) << "free while the user chooses";
  EXPECT_EQ(panel.mode(), RedesignPanel::Mode::command);
  EXPECT_EQ(panel.commandSelection(), "teh report is late");
  EXPECT_EQ(panel.commandStatus(), "Choose a rewrite, or speak an instruction.");

  rewriteGate.close();
  d.rewriteAction("Fix spelling");
  ASSERT_TRUE(spinUntil([&] { return rewriteGate.waiting(); }));
  d.rewriteAction("Shorter");
  EXPECT_EQ(panel.commandStatus(), "Still rewriting — one at a time.");
  rewriteGate.open();
  ASSERT_TRUE(commandEnded(d));
  ASSERT_EQ(replaced.size(), 1u);
  EXPECT_EQ(replaced[0].first, "  teh report is late \n") << "the exact text is what gets replaced";
  EXPECT_EQ(replaced[0].second, "Fix spelling: teh report is late");
  EXPECT_EQ(panel.commandResult(), "Fix spelling: teh report is late");
  EXPECT_EQ(panel.commandStatus(), "");
  EXPECT_FALSE(d.isRunningCommand());
}

TEST_F(SpokenCommand, ReadsThePrimarySelectionWhenAccessibilityHasNone) {
  accessibleSelection.reset();
  primary = "ls -la | grep foo";
  auto& d = make();
  d.startCommand();
  ASSERT_TRUE(commandEnded(d));
  EXPECT_EQ(d.pendingSelection().exact, "ls -la | grep foo");

  primary.reset();
  d.startCommand();
  ASSERT_TRUE(commandEnded(d));
  EXPECT_EQ(panel.commandStatus(), "Select text, then try again.");
  d.rewriteAction("Shorter");
  EXPECT_EQ(panel.commandStatus(), "Select text, then try again.");
  EXPECT_FALSE(d.isRunningCommand());
}

TEST_F(SpokenCommand, EveryWayOutLetsGoOfTheHold) {
  auto& d = make();
  d.startCommand();
  ASSERT_TRUE(commandEnded(d));

  rewriteAnswer = "   ";
  d.rewriteAction("Shorter");
  ASSERT_TRUE(commandEnded(d));
  EXPECT_EQ(panel.commandStatus(), "Couldn't rewrite that — try again.");
  EXPECT_FALSE(d.isRunningCommand());

  services->readiness = AssetReadiness::missing();
  d.rewriteAction("__speak__");
  ASSERT_TRUE(commandEnded(d));
  DictationIssue missing;
  missing.kind = DictationIssue::Case::speechModelMissing;
  EXPECT_EQ(panel.commandStatus().toStdString(), missing.sentence());
  EXPECT_FALSE(d.isRunningCommand());
  EXPECT_FALSE(d.isCaptureBusy()) << "a dictation may start again";
}

TEST_F(SpokenCommand, ASpokenInstructionIsHeardAndApplied) {
  auto& d = make();
  d.startCommand();
  ASSERT_TRUE(commandEnded(d));
  d.rewriteAction("__speak__");  // runs once the rewrite ownership is claimed
  ASSERT_TRUE(spinUntil([&] { return panel.commandStatus() == "Listening for an instruction…"; }));
  ASSERT_TRUE(spinUntil([&] { return services->opened(); }));
  services->speak(1);
  ASSERT_TRUE(spinUntil([&] { return panel.commandInstruction() == "word"; }));
  ASSERT_TRUE(commandEnded(d));
  ASSERT_EQ(replaced.size(), 1u);
  EXPECT_EQ(replaced[0].second, "word: teh report is late");
}

}  // namespace
}  // namespace tessary::lifecycle::test
