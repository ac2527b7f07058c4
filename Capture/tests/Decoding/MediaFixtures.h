// Media files for the decoding tests, made with sox and ffmpeg in a temporary
// folder on first use and kept for the rest of the test process.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>

#include "Capture/Wav/WavFile.h"
#include "Capture/tests/Wav/ToolRun.h"
#include "Core/tests/Files/TemporaryFolder.h"

namespace tessary::testing {

class MediaFixtures {
 public:
  static MediaFixtures& shared() {
    static MediaFixtures fixtures;
    return fixtures;
  }

  // 2.5 s, 44.1 kHz, 16-bit stereo: a 440 Hz sine at half scale on the left,
  // the same inverted on the right.
  std::filesystem::path oppositeStereoWav() {
    return tool("opposite-stereo.wav",
                "sox -D -n -r 44100 -c 2 -b 16 {} synth 2.5 sine 440 vol 0.5 remix 1 1i");
  }
  // 1.3 s, 16 kHz stereo: different tones left and right.
  std::filesystem::path stereo16kWav() {
    return tool("stereo-16k.wav", "sox -D -n -r 16000 -c 2 -b 16 {} synth 1.3 sine 440 sine 1000 vol 0.5");
  }
  // 2.5 s, 44.1 kHz mono 440 Hz sine at half scale.
  std::filesystem::path mono44kWav() {
    return tool("mono-44k.wav", "sox -D -n -r 44100 -c 1 -b 16 {} synth 2.5 sine 440 vol 0.5");
  }
  // 3 s, 48 kHz mono FLAC, 1000 Hz at half scale.
  std::filesystem::path flac() {
    return tool("tone.flac", "sox -D -n -r 48000 -c 1 -b 16 {} synth 3 sine 1000 vol 0.5");
  }
  // 3 s, 44.1 kHz mono MP3, 440 Hz at half scale.
  std::filesystem::path mp3() {
    return tool("tone.mp3",
                "ffmpeg -v error -y -f lavfi -i 'aevalsrc=0.5*sin(2*PI*440*t):s=44100:d=3' -c:a libmp3lame "
                "-b:a 128k {}");
  }
  // 2 s MP4: test picture and a 600 Hz AAC track at 48 kHz, half scale.
  std::filesystem::path video() {
    return tool("clip.mp4",
                "ffmpeg -v error -y -f lavfi -i testsrc=duration=2:size=160x120:rate=10 "
                "-f lavfi -i 'aevalsrc=0.5*sin(2*PI*600*t):s=48000:d=2' -c:v mpeg4 -c:a aac -shortest {}");
  }
  // 1 s MP4 with a picture and no sound.
  std::filesystem::path videoWithoutAudio() {
    return tool("silent-film.mp4",
                "ffmpeg -v error -y -f lavfi -i testsrc=duration=1:size=160x120:rate=10 -c:v mpeg4 {}");
  }
  // Text bytes under a ".wav" name.
  std::filesystem::path corrupt() {
    return made("corrupt.wav", [](const auto& path) {
      std::ofstream(path) << std::string(4000, 'x') << "this is not audio";
    });
  }
  // A WAV file with a header and no frames, 16 kHz mono.
  std::filesystem::path empty16kWav() {
    return made("empty.wav", [](const auto& path) { capture::WavWriter(path, 16000).finish(); });
  }

  const std::filesystem::path& folder() const { return folder_.path(); }

 private:
  MediaFixtures() = default;

  std::filesystem::path made(const std::string& name,
                             const std::function<void(const std::filesystem::path&)>& make) {
    std::lock_guard lock(mutex_);
    const auto path = folder_ / name;
    if (made_.insert(name).second) make(path);
    return path;
  }

  // Runs `command` with "{}" standing for the file's quoted path.
  std::filesystem::path tool(const std::string& name, std::string command) {
    return made(name, [&](const auto& path) {
      command.replace(command.find("{}"), 2, capture::testing::shellQuoted(path.string()));
      const auto result = capture::testing::runTool(command);
      if (result.exitCode != 0) ADD_FAILURE() << command << "\n" << result.output;
    });
  }

  files::testing::TemporaryFolder folder_;
  std::mutex mutex_;
  std::set<std::string> made_;
};

}  // namespace tessary::testing
