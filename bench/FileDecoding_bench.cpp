// Importing a recording decodes the whole file to 16 kHz mono before anything
// else can start. Target: no slower than 1.1x the ffmpeg command line doing the
// same conversion on the same file (see the "vs_ffmpeg_cli" counter).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "Capture/Decoding/FileDecoding.h"

namespace {

namespace fs = std::filesystem;

// A 30-minute stereo 44.1 kHz MP3 (a tone under pink noise), made once in a
// folder that goes when the process ends.
class BenchmarkFile {
 public:
  BenchmarkFile() {
    std::string folder = (fs::temp_directory_path() / "tessary-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = folder;
    file_ = folder_ / "meeting.mp3";
    const std::string command =
        "ffmpeg -v error -y -f lavfi -i 'sine=frequency=220:duration=1800:sample_rate=44100' "
        "-f lavfi -i 'anoisesrc=color=pink:amplitude=0.1:duration=1800:sample_rate=44100' "
        "-filter_complex '[0][1]amix=inputs=2,aformat=channel_layouts=stereo' -c:a libmp3lame -b:a 128k '" +
        file_.string() + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot make the benchmark file");
  }
  ~BenchmarkFile() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  const fs::path& path() const { return file_; }

 private:
  fs::path folder_;
  fs::path file_;
};

const fs::path& thirtyMinuteMP3() {
  static const BenchmarkFile file;
  return file.path();
}

double ffmpegSecondsPerRun = 0;

void BM_FFmpegCommandLine_ThirtyMinuteMP3(benchmark::State& state) {
  const std::string command =
      "ffmpeg -v error -i '" + thirtyMinuteMP3().string() + "' -ac 1 -ar 16000 -f f32le - > /dev/null";
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  ffmpegSecondsPerRun = total / static_cast<double>(state.iterations());
}

void BM_DecodeFile_ThirtyMinuteMP3(benchmark::State& state) {
  const fs::path& file = thirtyMinuteMP3();
  std::size_t samples = 0;
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto chunks = tessary::AudioPCM::decodeFile(file, 1.0);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    samples = 0;
    for (const auto& chunk : chunks) samples += chunk.samples.size();
    benchmark::DoNotOptimize(chunks);
  }
  state.counters["samples"] = static_cast<double>(samples);
  if (ffmpegSecondsPerRun > 0) {
    state.counters["vs_ffmpeg_cli"] = total / static_cast<double>(state.iterations()) / ffmpegSecondsPerRun;
  }
}

// The command line first, so the ratio can be reported with our own run.
BENCHMARK(BM_FFmpegCommandLine_ThirtyMinuteMP3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DecodeFile_ThirtyMinuteMP3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
