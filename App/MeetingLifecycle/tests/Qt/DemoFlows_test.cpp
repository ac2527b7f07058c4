// The demonstration switches that drive the pill, the notch drawer, the
// panel, a live dictation, typing, a recall and a command without anyone at
// the keys, each writing its lines and quitting (or not) as it should.
#include <qcoro/qcorotask.h>

#include "App/Dictation/DictationController.h"
#include "DelegateFixture.h"
#include "FakeDictation.h"

namespace tessary::lifecycle::test {
namespace {

class DemoFlows : public DelegateFixture {
 protected:
  void SetUp() override {
    DelegateFixture::SetUp();
    setRequiredModelsConfirmed(true);
    env.dictationServices = services;
    env.pill = &pill;
    env.demo.showPill = [this] { ++pillShows; };
    env.demo.notch = [this](const std::string& state, const std::string& caption) {
      notch.push_back(state + ": " + caption);
    };
    env.frontApplicationName = [] { return std::optional<std::string>("Text Editor"); };
    env.startUp.demoOutput = [this](const std::string& line) { lines.push_back(line); };
    env.startUp.quit = [this] { ++quits; };
  }
  // Runs the switches' flows to their end, moving the clock along; `tick`
  // looks in at every step.
  bool run(std::vector<std::string> arguments, const std::function<void()>& tick = {}) {
    env.startUp.arguments = std::move(arguments);
    env.startUp.arguments.insert(env.startUp.arguments.begin(), "tessary");
    auto& d = make();
    d.applyDemoSwitches();
    bool finished = false;
    auto wait = [&]() -> QCoro::Task<> {
      co_await d.demoFinished();
      finished = true;
    };
    auto waiting = wait();
    for (int i = 0; i < 3000 && !finished; ++i) {
      spinFor(1);
      if (tick) tick();
      clock->advance(std::chrono::milliseconds(100));
    }
    return finished;
  }
  std::shared_ptr<FakeDictation> services = std::make_shared<FakeDictation>();
  dictation::DictationController pill;
  int pillShows = 0;
  std::vector<std::string> notch;
  std::vector<std::string> lines;
  int quits = 0;
};

TEST_F(DemoFlows, ThePillTheDrawerAndThePanelPlayTheirStatesAndStay) {
  ASSERT_TRUE(run({"--demo-pill", "--demo-notch", "--demo-panel-float", "dictate"}));
  EXPECT_EQ(pillShows, 1);
  EXPECT_EQ(pill.state(), dictation::DictationState::success("Could you send me the report by Friday?"));
  ASSERT_EQ(notch.size(), 13u);
  EXPECT_EQ(notch.front(), "listening: ");
  EXPECT_EQ(notch[2], "listening: Could you");
  EXPECT_EQ(notch.back(), "done: Could you please send me the quarterly report by Friday morning");
  EXPECT_EQ(panel.caption(), "Could you please send me the quarterly report by Friday");
  EXPECT_EQ(panel.phase(), DictatePhase::inserting);
  EXPECT_EQ(quits, 0);

  ASSERT_TRUE(run({"--demo-pill-error", "--demo-panel-float", "Recall"}));
  EXPECT_EQ(pill.state(), dictation::DictationState::error("Dictation needs Microphone & Speech access"));
  EXPECT_EQ(panel.mode(), RedesignPanel::Mode::dictate) << "\"Recall\" is not a mode: nothing happens";
}

TEST_F(DemoFlows, InsertTypesHalfThenTheRestAndQuits) {
  std::vector<std::string> typed;
  struct Recording : FakeDictation {
    std::vector<std::string>* typed = nullptr;
    void typeLive(const std::string& text) override { typed->push_back(text); }
  };
  auto recording = std::make_shared<Recording>();
  recording->typed = &typed;
  env.dictationServices = recording;
  ASSERT_TRUE(run({"--demo-insert", "send the report today"}));
  EXPECT_EQ(typed, (std::vector<std::string>{"send the", "send the report today"}));
  EXPECT_EQ(lines, (std::vector<std::string>{"DEMO-INSERT canInsert=true target=Text Editor", "DEMO-INSERT done"}));
  EXPECT_EQ(quits, 1);
}

TEST_F(DemoFlows, RecallAndCommandWriteWhatThePanelShows) {
  env.recall.ask = [](const std::string& question, const auto&, const std::function<void(const std::string&)>& piece) {
    piece("Friday, " + question);
    return RecallServices::Answer{};
  };
  env.command.rewriteText = [](const std::string& text, const std::string& instruction) {
    return instruction + ": " + text;
  };
  ASSERT_TRUE(run({"--demo-recall", "when?", "--keep"}));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "DEMO-RECALL answer: Friday, when?\nDEMO-RECALL source: ");
  EXPECT_EQ(quits, 0) << "--keep stays";

  lines.clear();
  ASSERT_TRUE(run({"--demo-command", "teh report", "Fix spelling"}));
  EXPECT_EQ(lines, std::vector<std::string>{"DEMO-COMMAND status: → Fix spelling: teh report"});
  EXPECT_EQ(services->pasted.size(), 0u) << "nothing is typed";
  EXPECT_EQ(quits, 1);

  lines.clear();
  ASSERT_TRUE(run({"--demo-command", "only one value"}));
  EXPECT_TRUE(lines.empty());
}

TEST_F(DemoFlows, ALiveDictationListensForTheGivenSecondsThenQuits) {
  ASSERT_TRUE(run({"--demo-live-dictate", "abc"}));
  EXPECT_EQ(quits, 0) << "an unreadable value does nothing";
  EXPECT_FALSE(services->opened());

  bool wasOpened = false;
  ASSERT_TRUE(run({"--demo-live-dictate", "5"}, [&] {
    if (services->opened() && !wasOpened) {
      wasOpened = true;
      services->speak(2);
    }
  }));
  EXPECT_TRUE(wasOpened);
  EXPECT_EQ(services->saves().size(), 1u) << "the dictation is finished and saved as usual";
  EXPECT_EQ(quits, 1);
}

}  // namespace
}  // namespace tessary::lifecycle::test
