// The transcriber's behaviour that needs no loaded model: loudness, the
// instruction, the refusals and the missing model folder.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <system_error>

#include "Core/Base/TessaryError.h"
#include "Transcription/GemmaAudio/GemmaAudioTranscriber.h"
#include "Transcription/tests/Transcribers/StreamTestSupport.h"

namespace tessary {
namespace {

using testing::collect;
using testing::leaseReturned;

float rmsOf(const std::vector<float>& samples) {
  double sum = 0;
  for (float s : samples) sum += static_cast<double>(s) * s;
  return static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

// A 440 Hz tone with the given RMS, one second long.
std::vector<float> toneWithRMS(float rms) {
  std::vector<float> samples(16000);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] =
        rms * std::sqrt(2.0f) * std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(i) / 16000.0f);
  }
  return samples;
}

TEST(GemmaAudioBoost, RaisesQuietAudioTowardsTheTargetWithinItsLimits) {
  struct Case {
    const char* name;
    std::vector<float> input;
    float expectedGain;
  };
  std::vector<float> spiky(16000, 0.0f);
  for (std::size_t i = 0; i < spiky.size(); i += 2) spiky[i] = 0.01f * std::sqrt(2.0f);
  spiky[100] = 0.2f;  // the gain that reaches the target would push this past 0.99
  const float spikyGain = 0.99f / 0.2f;
  const Case cases[] = {
      {"rms 0.01: twelvefold", toneWithRMS(0.01f), 12.0f},
      {"rms 0.001: capped at 20", toneWithRMS(0.001f), 20.0f},
      {"rms 0.12: unchanged", toneWithRMS(0.12f), 1.0f},
      {"rms 0.3: never made quieter", toneWithRMS(0.3f), 1.0f},
      {"peak held at 0.99", spiky, spikyGain},
      {"digital silence", std::vector<float>(16000, 0.0f), 1.0f},
      {"below the noise floor", std::vector<float>(16000, 0.000005f), 1.0f},
  };
  for (const Case& c : cases) {
    const std::vector<float> out = boostQuietAudio(c.input, 0.12f, 20.0f);
    ASSERT_EQ(out.size(), c.input.size()) << c.name;
    for (std::size_t i = 0; i < out.size(); ++i) {
      ASSERT_NEAR(out[i], c.input[i] * c.expectedGain, 2e-3f * std::fabs(c.input[i] * c.expectedGain) + 1e-9f)
          << c.name << " at " << i;
    }
    for (float s : out) ASSERT_LE(std::fabs(s), 0.99f + 1e-6f) << c.name;
  }
  EXPECT_NEAR(rmsOf(boostQuietAudio(toneWithRMS(0.01f), 0.12f, 20.0f)), 0.12f, 1e-3f);
  EXPECT_TRUE(boostQuietAudio({}, 0.12f, 20.0f).empty());
}

TEST(GemmaAudioPrompt, NamesTheHintedLanguageAsGiven) {
  const std::string plain = "Transcribe this audio. Output only the exact words spoken.";
  EXPECT_EQ(transcriptionPrompt(std::nullopt), plain);
  EXPECT_EQ(transcriptionPrompt(LanguageHint{std::nullopt}), plain);
  EXPECT_EQ(transcriptionPrompt(LanguageHint{Language("")}), plain);
  EXPECT_EQ(transcriptionPrompt(LanguageHint{Language("fr")}),
            "Transcribe this audio in fr. Output only the transcript.");
  EXPECT_EQ(transcriptionPrompt(LanguageHint{Language("pt-BR")}),
            "Transcribe this audio in pt-BR. Output only the transcript.");
}

TEST(GemmaAudioStream, FailsAtOnceWithoutReadingItsInput) {
  auto input = Channel<PCMChunk>::make();
  input->send(testing::chunkOf(1600));
  GemmaAudioTranscriber transcriber(std::make_shared<GemmaAudioModel>(
      std::filesystem::temp_directory_path() / "no-such-gemma-model", ResourceScheduler::create()));
  const auto result = collect(transcriber.transcribeStream(input));
  EXPECT_TRUE(result.items.empty());
  EXPECT_EQ(
      result.errorText(),
      "Unsupported: Gemma audio streaming is not supported \u2014 use the batch path or on-device Speech "
      "for live captions.");
  try {
    std::rethrow_exception(result.error);
  } catch (const TessaryError& e) {
    EXPECT_EQ(e.kind(), TessaryError::Case::unsupported);
  }
  // The chunk is still there for someone else to read.
  const auto chunk = input->next();
  ASSERT_TRUE(chunk.has_value());
  EXPECT_EQ(chunk->samples.size(), 1600u);
}

class MissingModelFolder : public ::testing::Test {
 protected:
  std::shared_ptr<ResourceScheduler> scheduler = ResourceScheduler::create();
  std::shared_ptr<GemmaAudioModel> model = std::make_shared<GemmaAudioModel>(
      std::filesystem::temp_directory_path() / "tessary-no-such-gemma-model", scheduler);
  GemmaAudioTranscriber transcriber{model};
};

TEST_F(MissingModelFolder, ShortBuffersAreRefusedBeforeAnyLeaseAndLongerOnesReachTheLoad) {
  const PCMBuffer tooShort{std::vector<float>(1599, 0.1f), AudioFormat::pcm16kMono()};
  try {
    transcriber.transcribeBatch(tooShort, DocumentID("doc_1"), std::nullopt);
    FAIL() << "1,599 samples were accepted";
  } catch (const TessaryError& e) {
    EXPECT_EQ(e, TessaryError::invalidInput("No audio to transcribe (buffer too short)"));
  }
  EXPECT_FALSE(scheduler->leaseInForce().has_value());

  // 1,600 samples pass the check and fail on the missing folder, with the file system's error.
  const PCMBuffer justEnough{std::vector<float>(1600, 0.1f), AudioFormat::pcm16kMono()};
  try {
    transcriber.transcribeBatch(justEnough, DocumentID("doc_1"), std::nullopt);
    FAIL() << "a missing model folder loaded";
  } catch (const std::filesystem::filesystem_error& e) {
    EXPECT_EQ(e.code(), std::make_error_code(std::errc::no_such_file_or_directory));
  }
  EXPECT_FALSE(model->isLoaded());
  EXPECT_TRUE(scheduler->residentRoles().empty());
  EXPECT_TRUE(leaseReturned(*scheduler));

  // Unloading with nothing loaded does nothing.
  model->unload();
  GemmaAudioResources::managedResource(model)->unload();
  EXPECT_FALSE(model->isLoaded());
}

}  // namespace
}  // namespace tessary
