// Shared pieces of the meeting spool tests: a temporary root, sample makers
// and the WAV content a float list should turn into.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Capture/Spool/MeetingAudioRecorder.h"
#include "Capture/Wav/WavFile.h"
#include "Core/Files/AtomicFile.h"
#include "Core/Runtime/Clock.h"
#include "Core/tests/Files/TemporaryFolder.h"

namespace tessary::capture::testing {

namespace fs = std::filesystem;

// A ramp that never repeats within a channel, offset per channel.
inline std::vector<float> ramp(std::size_t count, float start, float step = 1.0f / 65536) {
  std::vector<float> samples(count);
  for (std::size_t i = 0; i < count; ++i) samples[i] = start + step * static_cast<float>(i % 20000);
  return samples;
}

inline std::vector<float> concatenated(std::initializer_list<std::vector<float>> parts) {
  std::vector<float> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The samples a WAV file written from `samples` reads back as.
inline std::vector<float> asWavSamples(const std::vector<float>& samples) {
  std::vector<float> result;
  result.reserve(samples.size());
  for (const float s : samples) result.push_back(static_cast<float>(wavSampleFromFloat(s)) / 32768.0f);
  return result;
}

// Raw float32 bytes, as a channel spool file holds them.
inline void writeSpoolFile(const fs::path& file, const std::vector<float>& samples) {
  fs::create_directories(file.parent_path());
  files::writeFileAtomically(
      file, std::string_view(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(float)));
}

class SpoolTest : public ::testing::Test {
 protected:
  void TearDown() override {
    MeetingAudioRecorder::setReadFaultInjector({});
    MeetingAudioRecorder::setWriteFaultHook({});
  }

  fs::path root() const { return folder_ / "meeting_sessions"; }
  fs::path out(const std::string& name) const { return folder_ / "out" / name; }
  MeetingAudioRecorder::Destination wavPerChannel() const {
    return [this](ChunkSource channel) { return out(std::string(rawValue(channel)) + ".wav"); };
  }

  std::unique_ptr<MeetingAudioRecorder> makeRecorder(const std::string& id = "session-1",
                                                     Date startedAt = Date::fromReferenceSeconds(1000.5)) {
    return std::make_unique<MeetingAudioRecorder>(root(), "doc_1", 16000, startedAt, id);
  }

  std::string descriptorText(const std::string& id) const {
    return files::readFile(root() / id / "session.json");
  }

  files::testing::TemporaryFolder folder_;
};

}  // namespace tessary::capture::testing
