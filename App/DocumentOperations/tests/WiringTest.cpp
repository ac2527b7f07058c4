#include "App/DocumentOperations/Wiring.h"

#include <gtest/gtest.h>

#include "App/DocumentOperations/VaultWriters.h"
#include "LibraryFixture.h"

namespace tessary::docops::testing {
namespace {

using WiringTest = LibraryTest;

TEST_F(WiringTest, RealSpeakerOperationsAreRefusedWhileARecordingIsReTranscribed) {
  addRecording("doc-s");
  SpeakerOperations operations(withDocumentOperations(SpeakerServices{}));
  auto& guard = DocumentOperations::shared();
  auto claim = *guard.begin(DocumentOperations::Kind::reTranscribe, "doc-s").claim;

  EXPECT_EQ(withSpeakersOperationForDiarization(
                "Identifying speakers", "doc-s",
                [&] { return operations.identifySpeakers(DocumentID("doc-s"), std::nullopt); }),
            busy_outcome::diarization(SpeakerCorrectionFailure::busy("Re-transcribing")));
  auto rename = withSpeakersOperationForRename("doc-s", [&] { return operations.renameSpeaker(DocumentID("doc-s"), "Ana", "Maya", false); });
  EXPECT_EQ(rename, busy_outcome::rename(SpeakerCorrectionFailure::busy("Re-transcribing")));
  EXPECT_EQ(*db().segments(DocumentID("doc-s")).front().speaker, "Ana");

  guard.end(claim);
  rename = withSpeakersOperationForRename("doc-s", [&] { return operations.renameSpeaker(DocumentID("doc-s"), "Ana", "Maya", false); });
  EXPECT_EQ(rename.transcript, SpeakerMutation::committed(2));
  EXPECT_EQ(*db().segments(DocumentID("doc-s")).front().speaker, "Maya");
}

TEST_F(WiringTest, ContentServicesWriteThroughTheLiveStoreAndSeeErasures) {
  auto bindings = withDocumentStore(ContentServiceBindings{});
  auto store = bindings.documentStore();
  ASSERT_TRUE(std::dynamic_pointer_cast<LiveDocumentStore>(store));
  const auto before = bindings.erasureGeneration();
  VaultWriters::shared().beginErasure();
  EXPECT_EQ(bindings.erasureGeneration(), before + 1);
}

}  // namespace
}  // namespace tessary::docops::testing
