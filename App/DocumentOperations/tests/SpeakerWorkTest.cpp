#include "App/DocumentOperations/SpeakerWork.h"

#include <gtest/gtest.h>

#include "App/DocumentOperations/AppHandles.h"
#include "App/DocumentOperations/DocumentOperations.h"
#include "LibraryFixture.h"
#include "PlainModel.h"

namespace tessary::docops::testing {
namespace {

using Kind = DocumentOperations::Kind;

TEST(SpeakerWork, IdentifyingReloadsAndClearsItsFlagAlsoWhenRefused) {
  PlainModel model;
  auto held = *DocumentOperations::shared().begin(Kind::summarize, "doc-s").claim;
  bool ran = false;
  auto outcome = identifySpeakers(model, "doc-s", [&] {
    ran = true;
    return DiarizationOutcome::committed(2, std::nullopt);
  });
  DocumentOperations::shared().end(held);
  EXPECT_FALSE(ran);
  EXPECT_EQ(outcome, DiarizationOutcome::failed(SpeakerCorrectionFailure::busy("Summarizing")));
  EXPECT_EQ(model.listReloads, 1);
  EXPECT_EQ(model.diarizing, (std::vector<std::optional<std::string>>{"doc-s", std::nullopt}));
  EXPECT_EQ(identifySpeakers(model, "doc-s", [] { return DiarizationOutcome::committed(3, 3); }),
            DiarizationOutcome::committed(3, 3));
}

TEST(SpeakerWork, RenameShowsItsProblemAndReloadsOnlyAfterAChange) {
  PlainModel model;
  auto unchanged = renameSpeaker(model, "doc-r", [] {
    return SpeakerRenameResult{SpeakerMutation::noChange("That is already this speaker’s name."), false,
                               VoiceEnrolment::skipped("The transcript was not changed, so no voice was learned.")};
  });
  EXPECT_EQ(model.listReloads, 0);
  EXPECT_EQ(model.indexingProblem, std::nullopt);
  renameSpeaker(model, "doc-r", [] {
    return SpeakerRenameResult{SpeakerMutation::committed(3), false, VoiceEnrolment::failed("The voice couldn’t be learned.")};
  });
  EXPECT_EQ(model.listReloads, 1);
  EXPECT_EQ(model.indexingProblem, "The voice couldn’t be learned.");
}

class ReExtractionTest : public ::testing::Test {
 protected:
  void TearDown() override { installAppHandles({}); }
  void extraction(std::function<bool(const std::string&)> extract, bool modelsReady = true) {
    AppHandles handles;
    handles.extractMemory = std::move(extract);
    handles.requiredModelsReady = [modelsReady] { return modelsReady; };
    installAppHandles(handles);
  }
  PlainModel model;
};

TEST_F(ReExtractionTest, Outcomes) {
  struct Case {
    std::string name;
    std::set<std::string> before, after;
    bool reportsNew, throws;
    ExtractionOutcome outcome;
    int reviewChanges;
  };
  const std::vector<Case> cases{
      {"nothing new", {"c1"}, {"c1"}, false, false, {1, 0, false}, 0},
      {"one added", {"c1"}, {"c1", "c2"}, true, false, {2, 1, false}, 1},
      {"reported but not cited", {"c1"}, {"c1"}, true, false, {1, 0, true}, 0},
      {"extraction failed", {}, {}, false, true, {0, 0, true}, 0},
  };
  for (const auto& c : cases) {
    PlainModel fresh;
    fresh.cited = {c.before, c.after};
    extraction([&](const std::string&) -> bool {
      if (c.throws) throw std::runtime_error("extractor down");
      return c.reportsNew;
    });
    EXPECT_EQ(reExtractActions(fresh, "doc-x"), c.outcome) << c.name;
    EXPECT_EQ(fresh.reviewChanges, c.reviewChanges) << c.name;
    EXPECT_EQ(fresh.fullReloads, 1) << c.name;
    EXPECT_EQ(fresh.extracting, (std::vector<std::optional<std::string>>{"doc-x", std::nullopt})) << c.name;
    if (c.outcome.failed) {
      EXPECT_EQ(fresh.indexingProblem, kReReadFailed) << c.name;
      EXPECT_EQ(fresh.actionProblems, std::vector<std::string>{kReReadFailed}) << c.name;
    }
  }
}

TEST_F(ReExtractionTest, RefusedAndGated) {
  extraction([](const std::string&) { return false; });
  auto held = *DocumentOperations::shared().begin(Kind::extract, "doc-other").claim;
  EXPECT_EQ(reExtractActions(model, "doc-x"), (ExtractionOutcome{0, 0, true}));
  EXPECT_EQ(model.actionProblems,
            std::vector<std::string>{
                "Extracting actions is running on another recording. Try again when it finishes."});
  DocumentOperations::shared().end(held);

  extraction([](const std::string&) { return false; }, false);
  EXPECT_EQ(reExtractActions(model, "doc-x"), (ExtractionOutcome{0, 0, true}));
  EXPECT_EQ(model.modelsNeeded, "summary");
}

}  // namespace
}  // namespace tessary::docops::testing
