#include "App/DocumentOperations/DocumentOperations.h"

#include <gtest/gtest.h>

#include <thread>

#include "App/MeetingLifecycle/AudioOwner.h"
#include "App/DocumentOperations/SpeakerOperationsGuard.h"

namespace tessary::docops {
namespace {

using Kind = DocumentOperations::Kind;
const std::string kSame = " is still running on this recording. Try again when it finishes.";
const std::string kOther = " is running on another recording. Try again when it finishes.";

TEST(DocumentOperationsGuard, DecisionsAcrossKindsAndRecordings) {
  const std::vector<Kind> kinds{Kind::reTranscribe, Kind::speakers, Kind::summarize, Kind::extract,
                                Kind::create,       Kind::translate, Kind::edit,     Kind::deleting};
  for (Kind held : kinds) {
    for (Kind asked : kinds) {
      DocumentOperations guard;
      auto a = guard.begin(held, "A");
      ASSERT_TRUE(a.granted());
      // The same recording: always refused, naming the holder.
      EXPECT_EQ(guard.begin(asked, "A").refusal, std::string(DocumentOperations::label(held)) + kSame);
      // Another recording: refused only for the same kind among the five limited ones.
      const bool limited = asked == held && asked != Kind::reTranscribe && asked != Kind::edit && asked != Kind::deleting;
      auto b = guard.begin(asked, "B");
      EXPECT_EQ(b.granted(), !limited) << DocumentOperations::label(held) << " / " << DocumentOperations::label(asked);
      if (limited) EXPECT_EQ(b.refusal, std::string(DocumentOperations::label(held)) + kOther);
    }
  }
}

TEST(DocumentOperationsGuard, CallerLabelHeadsTheRefusal) {
  DocumentOperations guard;
  auto matching = guard.begin(Kind::speakers, "A", "Matching known voices");
  EXPECT_EQ(guard.begin(Kind::speakers, "B").refusal, "Matching known voices" + kOther);
  EXPECT_EQ(guard.begin(Kind::summarize, "A").refusal, "Matching known voices" + kSame);
  EXPECT_EQ(DocumentOperations::kindFromLabel("Summarizing"), Kind::summarize);
  EXPECT_EQ(DocumentOperations::kindFromLabel("summarizing"), std::nullopt);
}

TEST(DocumentOperationsGuard, NestedClaimsReuseTheOuterClaim) {
  DocumentOperations guard;
  auto outer = *guard.begin(Kind::summarize, "A").claim;
  DocumentOperations::withClaim(outer, [&] {
    auto inner = guard.begin(Kind::speakers, "A");
    ASSERT_TRUE(inner.granted());
    EXPECT_EQ(inner.claim->token, outer.token);
    EXPECT_EQ(inner.claim->kind, Kind::summarize);
    auto other = guard.begin(Kind::summarize, "B");  // same kind on another recording, from inside
    EXPECT_TRUE(other.granted());
    EXPECT_NE(other.claim->token, outer.token);
    // Work on another thread spawned from here sees the same claim.
    std::optional<DocumentOperations::Claim> seen;
    TaskContext context = TaskContext::current();
    std::thread([&] {
      ContextScope scope(context);
      seen = DocumentOperations::current();
    }).join();
    EXPECT_EQ(seen, outer);
  });
  EXPECT_EQ(DocumentOperations::current(), std::nullopt);
  EXPECT_TRUE(guard.isCurrent(outer));
}

TEST(DocumentOperationsGuard, RevokedClaimsStayStaleAndCannotEndNewerOnes) {
  DocumentOperations guard;
  auto old = *guard.begin(Kind::reTranscribe, "A").claim;
  guard.revoke("A");
  EXPECT_FALSE(guard.isCurrent(old));
  auto newer = *guard.begin(Kind::edit, "A").claim;
  EXPECT_FALSE(guard.isCurrent(old));
  guard.end(old);
  EXPECT_TRUE(guard.isCurrent(newer));
  guard.end(newer);
  guard.end(newer);  // twice: nothing
  EXPECT_EQ(guard.conflict(Kind::edit, "A"), std::nullopt);

  auto running = *guard.begin(Kind::summarize, "B").claim;
  EXPECT_EQ(guard.claimForDeletion("B", std::nullopt).refusal, "Summarizing" + kSame);  // not the one noted
  auto deletion = guard.claimForDeletion("B", running.token);
  ASSERT_TRUE(deletion.granted());
  EXPECT_FALSE(guard.isCurrent(running));
  EXPECT_TRUE(guard.isCurrent(*deletion.claim));
  EXPECT_EQ(guard.begin(Kind::edit, "B").refusal, "Deleting" + kSame);
}

TEST(DocumentOperationsGuard, SpeakerWrapperRefusesWithTheBlockersLabelAndSkipsTheBody) {
  auto& guard = DocumentOperations::shared();
  auto summary = *guard.begin(Kind::summarize, "doc-w").claim;
  bool ran = false;
  auto outcome = guard.withSpeakersOperation<std::string>(
      "Identifying speakers", "doc-w", [](const std::string& label) { return "busy:" + label; },
      [&] {
        ran = true;
        return std::string("done");
      });
  EXPECT_EQ(outcome, "busy:Summarizing");
  EXPECT_FALSE(ran);

  // Inside the summary's claim the wrapper nests and leaves the claim alive.
  DocumentOperations::withClaim(summary, [&] {
    EXPECT_EQ((guard.withSpeakersOperation<std::string>(
                  "Renaming a speaker", "doc-w", [](const std::string&) { return std::string("busy"); },
                  [] { return std::string("done"); })),
              "done");
  });
  EXPECT_TRUE(guard.isCurrent(summary));
  guard.end(summary);
}

TEST(DocumentOperationsGuard, ModelSpeakerWrappersTakeATicketAndShowTheirStatus) {
  std::vector<std::optional<std::string>> shown;
  SpeakerStatus status = [&](const std::optional<std::string>& text) { shown.push_back(text); };

  std::optional<std::string> busyDuringBody;
  auto done = withSpeakersOperationResult("Reassigning a line", "doc-t", [&] {
    busyDuringBody = VaultWriters::shared().busyMessage();
    return SpeakerMutation::committed(1);
  }, status);
  EXPECT_EQ(done, SpeakerMutation::committed(1));
  EXPECT_EQ(busyDuringBody, "Tessary is still reassigning a line. Wait for it to finish, then try again.");
  EXPECT_EQ(shown, (std::vector<std::optional<std::string>>{"Reassigning a line", std::nullopt}));
  EXPECT_EQ(VaultWriters::shared().busyMessage(), std::nullopt);
  EXPECT_EQ(DocumentOperations::shared().conflict(Kind::edit, "doc-t"), std::nullopt);

  auto token = lifecycle::AudioOwner::shared().acquire(lifecycle::AudioOwner::Holder::deletingAllData);
  ASSERT_TRUE(token);
  auto refused = withSpeakersOperationForDiarization("Identifying speakers", "doc-t",
                                                     [] { return DiarizationOutcome::committed(2, std::nullopt); });
  lifecycle::AudioOwner::shared().release(*token);
  EXPECT_EQ(refused, busy_outcome::diarization(SpeakerCorrectionFailure::busy("Deleting all your data")));
}

TEST(DocumentOperationsGuard, SpeakerServicesGuardAnswersTheBlockersLabel) {
  SpeakerGuard port;
  auto& guard = DocumentOperations::shared();
  auto retranscribe = *guard.begin(Kind::reTranscribe, "doc-p").claim;
  bool ran = false;
  EXPECT_EQ(port.runExclusive(DocumentID("doc-p"), "Matching known voices", [&] { ran = true; }), "Re-transcribing");
  EXPECT_FALSE(ran);
  guard.end(retranscribe);
  EXPECT_EQ(port.runExclusive(DocumentID("doc-p"), "Matching known voices", [&] { ran = true; }), std::nullopt);
  EXPECT_TRUE(ran);
  EXPECT_EQ(guard.conflict(Kind::edit, "doc-p"), std::nullopt);
}

}  // namespace
}  // namespace tessary::docops
