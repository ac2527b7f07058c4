#include "Transcription/Diarizer/SpeakerDiarizationBackend.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <set>
#include <tuple>

#include "Core/tests/Files/TemporaryFolder.h"
#include "Transcription/Diarizer/ClusteringThreshold.h"
#include "Transcription/Diarizer/DiarizationArtifacts.h"
#include "Transcription/tests/Diarizer/DialogueFixtures.h"

namespace tessary {
namespace {

using diarizer::ChunkEmbedding;
using diarizer::DiarizerSegment;
namespace fixtures = diarizer::testing;

TEST(SpeakerDiarizationBackend, TurnLabels) {
  const struct {
    const char* identifier;
    const char* label;
  } cases[] = {
      {"S1", "Speaker 1"},      {"S12", "Speaker 12"}, {"7", "Speaker 7"},  {"speaker", "speaker"}, {"", ""},
      {"SPK_3a", "Speaker 3a"}, {"S٣", "Speaker ٣"},   {"A½", "Speaker ½"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SpeakerDiarizationBackend::turnLabel(c.identifier), c.label) << c.identifier;
}

TEST(SpeakerDiarizationBackend, TurnsAreSortedByStartKeepingTies) {
  const std::vector<DiarizerSegment> segments = {{"S2", 4, 5}, {"S1", 0, 1}, {"S3", 4, 4.5f}, {"S1", 2, 3}};
  EXPECT_EQ(SpeakerDiarizationBackend::turnsOf(segments),
            (std::vector<SpeakerTurn>{
                {"Speaker 1", 0, 1}, {"Speaker 1", 2, 3}, {"Speaker 2", 4, 5}, {"Speaker 3", 4, 4.5}}));
}

TEST(SpeakerDiarizationBackend, MeanChunkEmbedding) {
  const auto chunk = [](std::size_t size, float first) {
    ChunkEmbedding c;
    c.vector.assign(size, 0.0f);
    if (size > 0) c.vector[0] = first;
    if (size > 1) c.vector[1] = 1;
    return c;
  };
  using Chunks = std::optional<std::vector<ChunkEmbedding>>;
  EXPECT_EQ(SpeakerDiarizationBackend::meanChunkEmbedding(std::nullopt), std::nullopt);
  EXPECT_EQ(SpeakerDiarizationBackend::meanChunkEmbedding(Chunks(std::vector<ChunkEmbedding>{})),
            std::nullopt);
  EXPECT_EQ(SpeakerDiarizationBackend::meanChunkEmbedding(Chunks({chunk(255, 1), chunk(256, 1)})),
            std::nullopt);
  EXPECT_EQ(SpeakerDiarizationBackend::meanChunkEmbedding(Chunks({chunk(256, 0), chunk(256, 0)})).has_value(),
            true);
  ChunkEmbedding silent;
  silent.vector.assign(256, 0.0f);
  EXPECT_EQ(SpeakerDiarizationBackend::meanChunkEmbedding(Chunks({silent, silent})), std::nullopt);

  // Chunks of another length are skipped; the sum comes back at unit length.
  const auto mean =
      SpeakerDiarizationBackend::meanChunkEmbedding(Chunks({chunk(256, 2), chunk(100, 50), chunk(256, 0)}));
  ASSERT_TRUE(mean);
  ASSERT_EQ(mean->size(), 256u);
  EXPECT_NEAR((*mean)[0], 2 / std::sqrt(8.0), 1e-6);
  EXPECT_NEAR((*mean)[1], 2 / std::sqrt(8.0), 1e-6);
}

// A backend on a scheduler of its own with its model folder in a temporary folder.
class BackendTest : public ::testing::Test {
 protected:
  void TearDown() override { ::unsetenv(kClusteringThresholdVariable); }

  template <class F>
  auto withModels(F&& body) {
    return DiarizationArtifacts::rootOverride().withValue(models_.path(), std::forward<F>(body));
  }
  std::vector<SpeakerTurn> diarize(const std::vector<float>& samples,
                                   std::optional<int> speakers = std::nullopt) {
    return withModels([&] {
      return backend_.diarize(PCMBuffer{samples, AudioFormat::pcm16kMono()}, speakers);
    });
  }
  std::optional<Voiceprint> embed(const std::vector<float>& samples) {
    return withModels([&] { return backend_.embedding(samples); });
  }
  static std::set<std::string> speakersOf(const std::vector<SpeakerTurn>& turns) {
    std::set<std::string> names;
    for (const auto& turn : turns) names.insert(turn.speaker);
    return names;
  }

  files::testing::TemporaryFolder models_;
  std::shared_ptr<ResourceScheduler> scheduler_ = ResourceScheduler::create();
  SpeakerDiarizationBackend backend_{SpeakerDiarizationBackend::Options{scheduler_}};
};

TEST_F(BackendTest, LessThanOneSecondIsNotDiarized) {
  EXPECT_TRUE(diarize(std::vector<float>(15999, 0.2f)).empty());
  EXPECT_EQ(embed(std::vector<float>(15999, 0.2f)), std::nullopt);
  EXPECT_FALSE(scheduler_->residentRoles().contains(ResourceRole::diarization));

  EXPECT_TRUE(diarize(std::vector<float>(16000, 0.0f)).empty());  // runs, finds no speech
  EXPECT_TRUE(scheduler_->residentRoles().contains(ResourceRole::diarization));
  EXPECT_EQ(scheduler_->leaseInForce(), std::nullopt);
  EXPECT_EQ(embed(std::vector<float>(32000, 0.0f)), std::nullopt);  // silence has no voice
}

TEST_F(BackendTest, PrewarmWritesTheModelFolderAndNeverThrows) {
  withModels([&] { backend_.prewarm(); });
  EXPECT_TRUE(withModels([] { return DiarizationArtifacts::identity(); }));
  const files::testing::TemporaryFolder blocked;
  std::filesystem::permissions(blocked.path(),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  DiarizationArtifacts::rootOverride().withValue(blocked / "models", [&] { backend_.prewarm(); });
}

TEST_F(BackendTest, TwoAlternatingVoicesAreTwoSpeakersWhoseTurnsFollowTheScript) {
  const auto dialogue = fixtures::makeDialogue(2, 0, 8, 1);
  const auto turns = diarize(dialogue.samples);
  EXPECT_EQ(speakersOf(turns), (std::set<std::string>{"Speaker 1", "Speaker 2"}));
  const auto score = fixtures::score(dialogue, turns);
  EXPECT_LT((score.missed + score.falseAlarm + score.confusion) / score.scored, 0.2);
  EXPECT_TRUE(std::is_sorted(turns.begin(), turns.end(),
                             [](const SpeakerTurn& a, const SpeakerTurn& b) { return a.start < b.start; }));

  // The count decides; nonsense counts leave it to the clustering.
  EXPECT_EQ(speakersOf(diarize(dialogue.samples, 1)).size(), 1u);
  EXPECT_EQ(speakersOf(diarize(dialogue.samples, 0)).size(), 2u);
  EXPECT_EQ(speakersOf(diarize(dialogue.samples, -3)).size(), 2u);

  // A huge threshold merges everyone; an invalid one is ignored.
  ::setenv(kClusteringThresholdVariable, "5", 1);
  EXPECT_EQ(speakersOf(diarize(dialogue.samples)).size(), 1u);
  ::setenv(kClusteringThresholdVariable, "inf", 1);
  EXPECT_EQ(speakersOf(diarize(dialogue.samples)).size(), 2u);
}

TEST_F(BackendTest, ThreeVoicesAreThreeSpeakers) {
  const auto dialogue = fixtures::makeDialogue(3, 1, 10, 2);
  const auto turns = diarize(dialogue.samples);
  EXPECT_EQ(speakersOf(turns).size(), 3u);
  const auto score = fixtures::score(dialogue, turns);
  EXPECT_LT((score.missed + score.falseAlarm + score.confusion) / score.scored, 0.25);
}

// A count the caller knows is kept, even where the clustering alone would
// settle on another.
TEST_F(BackendTest, AKnownCountIsTheNumberOfSpeakersFound) {
  for (const auto& [voices, firstVoice, seed] : {std::tuple{3, 1, 2}, {4, 0, 1}, {4, 2, 3}}) {
    const auto dialogue = fixtures::makeDialogue(voices, firstVoice, 12, seed);
    for (const int count : {2, voices}) {
      EXPECT_EQ(speakersOf(diarize(dialogue.samples, count)).size(), static_cast<std::size_t>(count))
          << voices << " voices from voice " << firstVoice << ", asked for " << count;
    }
  }
}

// Voices the diarizer's settings were never fitted to: another accent and
// speaking rate, one speaker 10 dB quieter and speaking far less. Quiet
// speech must not be lost, and a one-sided conversation is still two people
// (and a monologue one).
TEST_F(BackendTest, AQuietVoiceOfAnotherAccentWithLittleToSayIsASpeakerOfItsOwn) {
  const fixtures::Voice loud{"en-gb-scotland+Annie", 60, 150};
  const fixtures::Voice quiet{"en-029+male5", 35, 180};
  const float gain = std::pow(10.0f, -10.0f / 20);
  fixtures::Dialogue dialogue;
  dialogue.speakers = 2;
  dialogue.samples.assign(8000, 0.0f);
  std::vector<float> monologue;
  for (int turn = 0; turn < 8; ++turn) {
    const bool quietTurn = turn == 2 || turn == 5;
    std::vector<float> speech =
        fixtures::speak(quietTurn ? quiet : loud, std::string(fixtures::kLines[(turn * 3) % 20]) + " " +
                                                      fixtures::kLines[(turn * 3 + 1) % 20]);
    if (quietTurn) {
      for (float& sample : speech) sample *= gain;
    } else {
      monologue.insert(monologue.end(), speech.begin(), speech.end());
      monologue.insert(monologue.end(), 8000, 0.0f);
    }
    const double start = static_cast<double>(dialogue.samples.size()) / fixtures::kRate;
    dialogue.samples.insert(dialogue.samples.end(), speech.begin(), speech.end());
    dialogue.reference.push_back(
        {quietTurn ? 1 : 0, start, static_cast<double>(dialogue.samples.size()) / fixtures::kRate});
    dialogue.samples.insert(dialogue.samples.end(), 8000, 0.0f);
  }
  const auto turns = diarize(dialogue.samples);
  EXPECT_EQ(speakersOf(turns).size(), 2u);
  const auto score = fixtures::score(dialogue, turns);
  EXPECT_LT(score.missed / score.scored, 0.03);
  EXPECT_LT((score.missed + score.falseAlarm + score.confusion) / score.scored, 0.1);
  EXPECT_EQ(speakersOf(diarize(monologue)).size(), 1u);
}

double cosineDistance(const Voiceprint& a, const Voiceprint& b) {
  double dot = 0;
  for (std::size_t i = 0; i < a.vector.size(); ++i) dot += a.vector[i] * b.vector[i];
  return 1 - dot;
}

TEST_F(BackendTest, VoiceprintsOfOneVoiceAreCloserThanOfTwo) {
  const auto& voices = fixtures::kVoices;
  const auto first =
      embed(fixtures::speak(voices[0], fixtures::kLines[0] + std::string(" ") + fixtures::kLines[1]));
  const auto again =
      embed(fixtures::speak(voices[0], fixtures::kLines[2] + std::string(" ") + fixtures::kLines[3]));
  const auto other =
      embed(fixtures::speak(voices[1], fixtures::kLines[2] + std::string(" ") + fixtures::kLines[3]));
  ASSERT_TRUE(first && again && other);
  EXPECT_EQ(first->vector.size(), 256u);
  EXPECT_EQ(first->identity, withModels([] { return DiarizationArtifacts::identity(); }));
  EXPECT_LE(cosineDistance(*first, *again), 0.65);
  EXPECT_LT(cosineDistance(*first, *again), cosineDistance(*first, *other));
}

}  // namespace
}  // namespace tessary
