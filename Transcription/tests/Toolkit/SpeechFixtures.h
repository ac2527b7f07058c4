// Speech made by espeak-ng for the recognition tests, decoded to 16 kHz mono
// by the capture module's decoder. Made once per test process.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Capture/Decoding/FileDecoding.h"
#include "Capture/tests/Wav/ToolRun.h"
#include "Core/tests/Files/TemporaryFolder.h"

namespace tessary::testing {

class SpeechFixtures {
 public:
  static SpeechFixtures& shared() {
    static SpeechFixtures fixtures;
    return fixtures;
  }

  // One sentence, about 2.8 s.
  const std::vector<float>& quickBrownFox() {
    return speech("fox", "the quick brown fox jumps over the lazy dog");
  }
  // Two phrases with 1.2 s of silence between them.
  const std::vector<float>& twoPhrases() {
    return speech(
        "two", "<speak>thank you very much <break time=\"1200ms\"/> please call me tomorrow</speak>", true);
  }
  const std::filesystem::path& folder() const { return folder_.path(); }

 private:
  SpeechFixtures() = default;

  const std::vector<float>& speech(const std::string& name, const std::string& words, bool markup = false) {
    std::lock_guard lock(mutex_);
    if (auto found = made_.find(name); found != made_.end()) return found->second;
    const auto path = folder_ / (name + ".wav");
    // This voice and pace are the ones PocketSphinx's English model hears best.
    const std::string command = std::string("espeak-ng -v en-us+f2 -s 160 ") + (markup ? "-m " : "") + "-w " +
                                capture::testing::shellQuoted(path.string()) + " " +
                                capture::testing::shellQuoted(words);
    const auto result = capture::testing::runTool(command);
    if (result.exitCode != 0) ADD_FAILURE() << command << "\n" << result.output;
    std::vector<float> samples;
    for (const PCMChunk& chunk : AudioPCM::decodeFile(path)) {
      samples.insert(samples.end(), chunk.samples.begin(), chunk.samples.end());
    }
    return made_.emplace(name, std::move(samples)).first->second;
  }

  files::testing::TemporaryFolder folder_;
  std::mutex mutex_;
  std::map<std::string, std::vector<float>> made_;
};

}  // namespace tessary::testing
