#include "Diarization/Service/DiarizationService.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "Diarization/Service/ForcedAligner.h"
#include "Diarization/Service/StubDiarizationBackend.h"

namespace tessary {
namespace {

using ::testing::_;
using ::testing::Return;
using ::testing::Throw;

class MockBackend : public DiarizationBackend {
 public:
  MOCK_METHOD(std::vector<SpeakerTurn>, diarize, (const PCMBuffer&, std::optional<int>), (override));
  MOCK_METHOD(std::optional<Voiceprint>, embedding, (const std::vector<float>&), (override));
};

PCMBuffer oneSecond() {
  return PCMBuffer{std::vector<float>(16000, 0.0f), AudioFormat::pcm16kMono()};
}

Segment timed(std::string id, double start, double end) {
  return Segment{SegmentID(std::move(id)),
                 DocumentID("doc_1"),
                 0,
                 SegmentSource::transcript,
                 std::nullopt,
                 start,
                 end,
                 "text",
                 std::nullopt};
}

TEST(DiarizationService, PassesTheCountAndLabelsSegments) {
  auto backend = std::make_shared<MockBackend>();
  EXPECT_CALL(*backend, diarize(_, std::optional<int>(2)))
      .WillOnce(Return(std::vector<SpeakerTurn>{{"Speaker 1", 0, 1}, {"Speaker 2", 1, 2}}));
  const DiarizationService service(backend);
  const auto result = service.assign({timed("seg_a", 0.1, 0.8), timed("seg_b", 1.2, 1.9)}, oneSecond(), 2);
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(result[0].speaker, "Speaker 1");
  EXPECT_EQ(result[1].speaker, "Speaker 2");
}

TEST(DiarizationService, BackendErrorsPassThroughUnchanged) {
  auto backend = std::make_shared<MockBackend>();
  EXPECT_CALL(*backend, diarize(_, _)).WillRepeatedly(Throw(std::runtime_error("diarizer broke")));
  const DiarizationService service(backend);
  EXPECT_THROW(service.assign({timed("seg_a", 0, 1)}, oneSecond()), std::runtime_error);
  EXPECT_THROW(service.turns(oneSecond()), std::runtime_error);
}

TEST(DiarizationService, TurnsAndEmbeddingsAreTheBackendsOwn) {
  auto backend = std::make_shared<MockBackend>();
  const std::vector<SpeakerTurn> unsorted = {{"Speaker 2", 3, 4}, {"Speaker 1", 0, 1}};
  const Voiceprint print{{0.6f, 0.8f}, "space"};
  EXPECT_CALL(*backend, diarize(_, std::optional<int>())).WillOnce(Return(unsorted));
  EXPECT_CALL(*backend, embedding(_)).WillOnce(Return(print)).WillOnce(Return(std::nullopt));
  const DiarizationService service(backend);
  EXPECT_EQ(service.turns(oneSecond()), unsorted);
  EXPECT_EQ(service.embedding({1, 2, 3}), print);
  EXPECT_EQ(service.embedding({1, 2, 3}), std::nullopt);
}

TEST(DiarizationService, StubBackendFindsNobodyAndLeavesSegmentsAlone) {
  const DiarizationService service(std::make_shared<StubDiarizationBackend>());
  const std::vector<Segment> input = {timed("seg_a", 0, 1)};
  EXPECT_EQ(service.assign(input, oneSecond()), input);
  EXPECT_TRUE(service.turns(oneSecond()).empty());
  EXPECT_EQ(service.embedding(std::vector<float>(32000, 0.1f)), std::nullopt);
  EXPECT_TRUE(ForcedAligner().wordTimes(input[0], oneSecond()).empty());
}

TEST(Voiceprint, EqualOnlyWithSameVectorAndIdentity) {
  EXPECT_EQ((Voiceprint{{1, 2}, "a"}), (Voiceprint{{1, 2}, "a"}));
  EXPECT_NE((Voiceprint{{1, 2}, "a"}), (Voiceprint{{1, 2}, "b"}));
  EXPECT_NE((Voiceprint{{1, 2}, "a"}), (Voiceprint{{1, 2, 0}, "a"}));
}

}  // namespace
}  // namespace tessary
