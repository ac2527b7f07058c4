#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "Gemma4/Audio/AudioFileReader.h"
#include "Gemma4/Audio/AudioProcessingError.h"
#include "Gemma4/Audio/AudioProcessor.h"

namespace tessary::gemma4 {
namespace {

void put16(std::string& s, std::uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A RIFF/WAVE file with the given format code and raw sample bytes.
std::string wav(std::uint16_t code, int channels, int rate, int bits, const std::string& data) {
  std::string fmt;
  put16(fmt, code);
  put16(fmt, static_cast<std::uint16_t>(channels));
  put32(fmt, static_cast<std::uint32_t>(rate));
  put32(fmt, static_cast<std::uint32_t>(rate * channels * bits / 8));
  put16(fmt, static_cast<std::uint16_t>(channels * bits / 8));
  put16(fmt, static_cast<std::uint16_t>(bits));
  std::string out = "RIFF";
  put32(out, static_cast<std::uint32_t>(4 + 8 + fmt.size() + 8 + data.size()));
  out += "WAVE";
  // An unrelated chunk first: readers must skip what they do not know.
  out += "LIST";
  put32(out, 3);
  out += std::string("abc") + '\0';
  out += "fmt ";
  put32(out, static_cast<std::uint32_t>(fmt.size()));
  out += fmt;
  out += "data";
  put32(out, static_cast<std::uint32_t>(data.size()));
  return out + data;
}

std::string floatBytes(const std::vector<float>& v) {
  std::string s(v.size() * 4, '\0');
  std::memcpy(s.data(), v.data(), s.size());
  return s;
}

class AudioFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("tessary-audio-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    const auto path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::filesystem::path dir_;
};

TEST_F(AudioFiles, SixteenKilohertzMonoFloatIsReadSampleForSample) {
  std::vector<float> samples(20000);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = std::sin(static_cast<float>(i) * 0.01f) * 0.5f;
  const auto path = write("a.wav", wav(3, 1, 16000, 32, floatBytes(samples)));
  EXPECT_EQ(Gemma4AudioProcessor::loadAudioPCM(path), samples);

  const AudioFeatures fromFile = Gemma4AudioProcessor::processAudio(path, 30);
  const AudioFeatures fromSamples = Gemma4AudioProcessor::processSamples(samples, 30);
  EXPECT_TRUE(fromFile.features.equal(fromSamples.features));
  EXPECT_EQ(fromFile.numTokens, fromSamples.numTokens);
}

TEST_F(AudioFiles, StereoFortyEightKilohertzIsMixedAndResampled) {
  const int rate = 48000;
  const std::size_t frames = 48000;  // one second
  std::string data;
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double left = 0.5 * std::sin(2 * std::numbers::pi * 440 * t);
    const double right = 0.25 * std::sin(2 * std::numbers::pi * 440 * t);
    put16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(left * 32767))));
    put16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(right * 32767))));
  }
  const std::vector<float> out =
      Gemma4AudioProcessor::loadAudioPCM(write("b.wav", wav(1, 2, rate, 16, data)));
  ASSERT_EQ(out.size(), 16000u);
  // Away from the edges: the 440 Hz tone at the mean of the channels' amplitudes.
  double worst = 0;
  for (std::size_t i = 200; i < 15800; ++i) {
    const double expected = 0.375 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / 16000);
    worst = std::max(worst, std::abs(out[i] - expected));
  }
  EXPECT_LT(worst, 2e-3);
}

TEST_F(AudioFiles, UnreadableFilesAreRefusedWithTheirError) {
  const auto expectError = [&](const std::string& bytes, AudioProcessingError::Case kind) {
    try {
      Gemma4AudioProcessor::loadAudioPCM(write("x.wav", bytes));
      ADD_FAILURE() << "no error";
    } catch (const AudioProcessingError& e) {
      EXPECT_EQ(e.kind(), kind) << e.description();
    }
  };
  expectError("not audio at all", AudioProcessingError::Case::formatError);
  expectError(wav(2, 1, 16000, 4, std::string(100, '\0')), AudioProcessingError::Case::formatError);  // ADPCM
  std::string noData = wav(1, 1, 16000, 16, "");
  noData.resize(noData.size() - 8);  // drop the data chunk header
  expectError(noData, AudioProcessingError::Case::invalidAudio);
  expectError(wav(1, 0, 16000, 16, "ab"), AudioProcessingError::Case::invalidAudio);

  EXPECT_THROW(Gemma4AudioProcessor::loadAudioPCM(dir_ / "missing.wav"), std::filesystem::filesystem_error);
  EXPECT_THROW(Gemma4AudioProcessor::processAudio(dir_ / "missing.wav", 30),
               std::filesystem::filesystem_error);
}

TEST(AudioProcessingError, DescriptionsAreTheFrenchTexts) {
  EXPECT_STREQ(AudioProcessingError::invalidAudio("vide").what(), "Audio invalide: vide");
  EXPECT_EQ(AudioProcessingError::formatError().description(), "Format audio non supporte");
  EXPECT_EQ(AudioProcessingError::bufferError().description(), "Erreur de buffer audio");
  EXPECT_EQ(AudioProcessingError::conversionError().description(), "Erreur de conversion audio");
}

}  // namespace
}  // namespace tessary::gemma4
