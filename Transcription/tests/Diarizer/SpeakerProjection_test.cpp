#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "Core/Base/TessaryError.h"
#include "Core/Files/AtomicFile.h"
#include "Core/tests/Files/TemporaryFolder.h"
#include "DialogueFixtures.h"
#include "Transcription/Diarizer/Diarizer.h"
#include "Transcription/Diarizer/DiarizerParameters.h"
#include "Transcription/Diarizer/Pitch.h"
#include "Transcription/Diarizer/SpeakerVectors.h"

namespace tessary::diarizer {
namespace {

namespace fs = std::filesystem;
using files::testing::TemporaryFolder;

const fs::path kProjection = fs::path("Embedding.mlmodelc") / "projection.json";

TEST(SpeakerProjection, APreparedFolderHoldsTheBuiltInProjection) {
  TemporaryFolder models;
  const DiarizerParameters read = prepareModelFolder(models.path());
  EXPECT_TRUE(fs::exists(models / kProjection));
  EXPECT_FALSE(read.embedding.projection.empty());
  EXPECT_EQ(read.embedding.projection, DiarizerParameters::defaults().embedding.projection);
  EXPECT_EQ(read.vectorSize(), static_cast<int>(read.embedding.projection.rows.size()));
}

// A folder made before the projection existed: its settings stay as they were
// and the diarizer compares the statistics unprojected.
TEST(SpeakerProjection, AFolderWithoutOneStillWorks) {
  TemporaryFolder models;
  DiarizerParameters older = DiarizerParameters::defaults();
  older.features.pitch = false;
  older.embedding.populationMean.resize(60);
  older.embedding.populationScale.resize(60);
  older.embedding.projection = {};
  writeMissingModelFiles(models.path(), older);
  EXPECT_FALSE(fs::exists(models / kProjection));

  // Preparing it again adds no projection: it would not fit these statistics.
  const DiarizerParameters read = prepareModelFolder(models.path());
  EXPECT_FALSE(fs::exists(models / kProjection));
  EXPECT_EQ(read, older);
  EXPECT_EQ(read.vectorSize(), 60);

  // An older folder with the current statistics gains it.
  TemporaryFolder current;
  DiarizerParameters plain = DiarizerParameters::defaults();
  plain.embedding.projection = {};
  writeMissingModelFiles(current.path(), plain);
  EXPECT_FALSE(fs::exists(current / kProjection));
  EXPECT_EQ(prepareModelFolder(current.path()), DiarizerParameters::defaults());

  Diarizer diarizer(DiarizerConfig{});
  diarizer.useParameters(read);
  std::vector<float> tone(48000);
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.3f * std::sin(2 * std::numbers::pi * 140 * i / 16000.0);
  EXPECT_NO_THROW(diarizer.process(tone));
}

TEST(SpeakerProjection, AProjectionThatDoesNotFitIsDamage) {
  const auto statistics = static_cast<std::size_t>(DiarizerParameters::defaults().statisticCount());
  struct Case {
    const char* what;
    SpeakerProjection projection;
  };
  const std::vector<Case> cases = {
      {"row too short", {std::vector<double>(statistics, 0.0), {std::vector<double>(statistics - 1, 1.0)}}},
      {"centre too long", {std::vector<double>(statistics + 1, 0.0), {std::vector<double>(statistics, 1.0)}}},
      {"no centre", {{}, {std::vector<double>(statistics, 1.0)}}},
      {"more rows than the embedding holds",
       {std::vector<double>(statistics, 0.0), std::vector<std::vector<double>>(300, std::vector<double>(statistics))}},
  };
  for (const Case& c : cases) {
    TemporaryFolder models;
    DiarizerParameters odd = DiarizerParameters::defaults();
    odd.embedding.projection = c.projection;
    writeMissingModelFiles(models.path(), odd);
    try {
      readModelFolder(models.path());
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const TessaryError& error) {
      EXPECT_EQ(error.kind(), TessaryError::Case::invalidInput) << c.what;
      EXPECT_NE(error.message().find("Embedding.mlmodelc"), std::string::npos) << error.message();
    }
  }

  TemporaryFolder models;
  prepareModelFolder(models.path());
  files::writeFileAtomically(models / kProjection, R"({"format":"tessary-diarizer","version":1,"stage":"projection","settings":{"centre":"x","rows":[]}})");
  EXPECT_THROW(readModelFolder(models.path()), TessaryError);
  files::writeFileAtomically(models / kProjection, "{");
  EXPECT_THROW(readModelFolder(models.path()), TessaryError);
}

TEST(SpeakerProjection, VectorsAreProjectedToUnitLength) {
  DiarizerParameters p = DiarizerParameters::defaults();
  const auto n = static_cast<std::size_t>(p.statisticCount());
  p.embedding.populationMean.assign(n, 0.0);
  p.embedding.populationScale.assign(n, 1.0);
  // Two outputs: the first statistic, and the second minus the third.
  std::vector<double> first(n, 0.0), second(n, 0.0);
  first[0] = 1;
  second[1] = 1;
  second[2] = -1;
  p.embedding.projection = {std::vector<double>(n, 0.0), {first, second}};
  const SpeakerVectors vectors(p);
  std::vector<double> statistics(n, 0.0);
  statistics[0] = 3;
  statistics[1] = 2;
  statistics[2] = -2;
  const auto v = vectors.normalised(statistics);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_NEAR(v[0], 0.6, 1e-6);
  EXPECT_NEAR(v[1], 0.8, 1e-6);
  const auto embedded = vectors.embedding(v);
  ASSERT_EQ(embedded.size(), 256u);
  double norm = 0;
  for (float x : embedded) norm += x * x;
  EXPECT_NEAR(norm, 1.0, 1e-5);
}

// Same samples, same settings: the same turns and the same chunk vectors,
// on every run (voiceprints compared across runs rely on it).
TEST(SpeakerProjection, DiarizationIsDeterministic) {
  const auto dialogue = testing::makeDialogue(3, 1, 6, 4);
  DiarizerConfig config;
  config.exposeChunkEmbeddings = true;
  const auto run = [&] {
    Diarizer diarizer(config);
    diarizer.useParameters(DiarizerParameters::defaults());
    return diarizer.process(dialogue.samples);
  };
  const DiarizerResult first = run();
  const DiarizerResult second = run();
  EXPECT_FALSE(first.segments.empty());
  EXPECT_EQ(first.segments, second.segments);
  ASSERT_TRUE(first.chunkEmbeddings && second.chunkEmbeddings);
  ASSERT_EQ(first.chunkEmbeddings->size(), second.chunkEmbeddings->size());
  for (std::size_t i = 0; i < first.chunkEmbeddings->size(); ++i)
    EXPECT_EQ((*first.chunkEmbeddings)[i].vector, (*second.chunkEmbeddings)[i].vector);
}

TEST(Pitch, FindsTheFundamentalOfAVoicedSoundAndNoneInNoise) {
  std::vector<float> samples(16000);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / 16000;
    // 110 Hz with strong harmonics, as a voice has.
    samples[i] = static_cast<float>(0.2 * std::sin(2 * std::numbers::pi * 110 * t) +
                                    0.3 * std::sin(2 * std::numbers::pi * 220 * t) +
                                    0.2 * std::sin(2 * std::numbers::pi * 330 * t));
  }
  std::vector<float> noise(16000);
  unsigned state = 12345;
  for (float& s : noise) {
    state = state * 1664525u + 1013904223u;
    s = static_cast<float>((state >> 8) / 16777216.0 - 0.5) * 0.4f;
  }
  const std::vector<double> centres = {0.25, 0.5, 0.75};
  for (float value : logPitch(samples, 16000, centres)) EXPECT_NEAR(std::exp(value), 110, 3);
  for (float value : logPitch(noise, 16000, centres)) EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(logPitch(samples, 16000, std::vector<double>{0.0, 0.999})[0], 0.0f);  // no room for a span
}

}  // namespace
}  // namespace tessary::diarizer
