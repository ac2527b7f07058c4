// Support for tests against the real PulseAudio daemon that
// scripts/services/pulseaudio.sh starts. Each test gets devices of its own
// (a null sink as the speakers, another null sink whose monitor is the
// microphone), named through PULSE_SINK and PULSE_SOURCE, so tests running in
// parallel never hear each other. Audio is generated with sox and espeak-ng.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Core/Domain/PCM.h"
#include "Core/Runtime/Channel.h"

namespace tessary::testing {

struct CommandResult {
  int status = -1;
  std::string output;
};

// Runs a shell command; standard output is captured, standard error dropped.
inline CommandResult runCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return result;
  std::array<char, 256> buffer;
  while (std::fgets(buffer.data(), buffer.size(), pipe)) result.output += buffer.data();
  result.status = ::pclose(pipe);
  while (!result.output.empty() && (result.output.back() == '\n' || result.output.back() == ' ')) {
    result.output.pop_back();
  }
  return result;
}

inline std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A fresh folder for generated audio, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessary-live-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Silence, then a sine tone, then silence (48 kHz mono, amplitude 0.5).
inline std::filesystem::path makeToneFile(const ScratchFolder& folder, const std::string& name,
                                          double leadSilence, double toneSeconds, double tailSilence,
                                          int frequency = 440) {
  auto path = folder / name;
  const std::string command = "sox -n -r 48000 -c 1 -b 16 " + quoted(path.string()) + " synth " +
                              std::to_string(toneSeconds) + " sine " + std::to_string(frequency) +
                              " vol 0.5 pad " + std::to_string(leadSilence) + " " +
                              std::to_string(tailSilence);
  EXPECT_EQ(runCommand(command).status, 0) << command;
  return path;
}

inline std::filesystem::path makeSpeechFile(const ScratchFolder& folder, const std::string& name,
                                            const std::string& words) {
  auto path = folder / name;
  const std::string command = "espeak-ng -w " + quoted(path.string()) + " " + quoted(words);
  EXPECT_EQ(runCommand(command).status, 0) << command;
  return path;
}

// Plays `file` into `sink` with paplay until the playback ends or this goes.
// (paplay itself returns only seconds after the sound, once the null sink has
// drained, so tests stop listening on what they hear, not on paplay.)
class Playback {
 public:
  Playback(const std::string& sink, const std::filesystem::path& file) {
    const std::string device = "--device=" + sink;
    const std::string path = file.string();
    char* argv[] = {const_cast<char*>("paplay"), const_cast<char*>(device.c_str()),
                    const_cast<char*>(path.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (::posix_spawnp(&pid_, "paplay", &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_GT(pid_, 0) << "could not start paplay";
  }
  ~Playback() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;

 private:
  pid_t pid_ = -1;
};

// Root-mean-square levels of consecutive 10 ms windows of 16 kHz mono audio.
inline std::vector<double> windowLevels(const std::vector<float>& samples) {
  constexpr std::size_t window = 160;
  std::vector<double> levels;
  for (std::size_t start = 0; start + window <= samples.size(); start += window) {
    double sum = 0;
    for (std::size_t i = start; i < start + window; ++i) sum += double(samples[i]) * samples[i];
    levels.push_back(std::sqrt(sum / window));
  }
  return levels;
}

inline double loudestLevel(const std::vector<float>& samples) {
  auto levels = windowLevels(samples);
  return levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
}

// Seconds of 10 ms windows at or above `threshold`.
inline double voicedSeconds(const std::vector<float>& samples, double threshold = 0.05) {
  auto levels = windowLevels(samples);
  return 0.01 * static_cast<double>(std::count_if(levels.begin(), levels.end(),
                                                  [&](double level) { return level >= threshold; }));
}

// Whether sound (a 10 ms window at 0.05 or more) was heard and the last
// `quiet` seconds are silent (every window below 0.001).
inline bool heardThenQuiet(const std::vector<float>& samples, double quiet) {
  const auto levels = windowLevels(samples);
  const auto quietWindows = static_cast<std::size_t>(std::lround(quiet / 0.01));
  if (levels.size() <= quietWindows) return false;
  const auto tail = levels.end() - static_cast<std::ptrdiff_t>(quietWindows);
  return std::all_of(tail, levels.end(), [](double level) { return level < 0.001; }) &&
         std::any_of(levels.begin(), tail, [](double level) { return level >= 0.05; });
}

// Reads chunks until the channel ends or `until` says enough. A stream that
// stalls is cancelled after `limit`, failing the test instead of hanging it.
template <class Until>
std::vector<PCMChunk> readChunks(Channel<PCMChunk>& stream, Until until,
                                 std::chrono::seconds limit = std::chrono::seconds(15)) {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool stalled = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (finished.wait_for(lock, limit, [&] { return done; })) return;
    stalled = true;
    lock.unlock();
    stream.cancel();
  });
  std::vector<PCMChunk> chunks;
  while (auto chunk = stream.next()) {
    chunks.push_back(std::move(*chunk));
    if (until(chunks)) break;
  }
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  finished.notify_all();
  watchdog.join();
  EXPECT_FALSE(stalled) << "the stream was still running after " << limit.count() << " s";
  return chunks;
}

// What is left in a stream that must end by itself soon.
inline std::vector<PCMChunk> readToEnd(Channel<PCMChunk>& stream) {
  return readChunks(
      stream, [](const auto&) { return false; }, std::chrono::seconds(5));
}

inline std::size_t sampleCount(const std::vector<PCMChunk>& chunks) {
  std::size_t count = 0;
  for (const auto& chunk : chunks) count += chunk.samples.size();
  return count;
}

inline std::vector<float> joined(const std::vector<PCMChunk>& chunks) {
  std::vector<float> samples;
  for (const auto& chunk : chunks) samples.insert(samples.end(), chunk.samples.begin(), chunk.samples.end());
  return samples;
}

// Checks what every captured chunk of one stream must satisfy: canonical
// format, the expected tag, and timestamps that count the samples before it.
inline void expectSampleCountingChunks(const std::vector<PCMChunk>& chunks, ChunkSource source) {
  std::size_t before = 0;
  for (const auto& chunk : chunks) {
    ASSERT_EQ(chunk.format, AudioFormat::pcm16kMono());
    ASSERT_EQ(chunk.source, source);
    ASSERT_FALSE(chunk.samples.empty());
    ASSERT_DOUBLE_EQ(chunk.timestamp, static_cast<double>(before) / 16000.0);
    before += chunk.samples.size();
  }
}

// Sets an environment variable for a scope and puts the old value back.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedEnvironment() {
    if (previous_) {
      ::setenv(name_.c_str(), previous_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// Private speakers and microphone for one test (null sinks; the microphone
// records the monitor of its sink), made the process's defaults through
// PULSE_SINK / PULSE_SOURCE. Fails the test, with a clear message,
// when the daemon does not answer.
class LiveAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (runCommand("pactl info").status != 0) {
      const char* server = std::getenv("PULSE_SERVER");
      FAIL() << "PulseAudio is not reachable (PULSE_SERVER=" << (server ? server : "unset")
             << "). Start the test daemon with `source scripts/services/pulseaudio.sh` "
                "(scripts/test.sh does this) and run the tests from that shell.";
    }
    const std::string stem = "tessary_t" + std::to_string(::getpid()) + "_" + std::to_string(counter()++);
    speakers_ = stem + "_speakers";
    microphoneIn_ = stem + "_mic_in";
    // Named explicitly, a monitor serves as the microphone. (The shared
    // daemon's default source is a remapped one, since a monitor as the
    // server default does not count as an input; a remap adds about two
    // seconds of start-up latency, which these tests avoid.)
    microphone_ = microphoneIn_ + ".monitor";
    speakersModule_ = load("module-null-sink sink_name=" + speakers_ + " rate=48000 channels=2");
    microphoneInModule_ =
        load("module-null-sink sink_name=" + microphoneIn_ + " rate=44100 channels=1 channel_map=mono");
    ASSERT_FALSE(speakersModule_.empty() || microphoneInModule_.empty())
        << "could not create the test's audio devices";
    ::setenv("PULSE_SINK", speakers_.c_str(), 1);
    ::setenv("PULSE_SOURCE", microphone_.c_str(), 1);
  }

  void TearDown() override {
    ::unsetenv("PULSE_SINK");
    ::unsetenv("PULSE_SOURCE");
    for (const auto* module : {&microphoneInModule_, &speakersModule_}) {
      if (!module->empty()) runCommand("pactl unload-module " + *module);
    }
  }

  // Unloading the speakers kills every stream recording their monitor.
  void removeSpeakers() {
    runCommand("pactl unload-module " + speakersModule_);
    speakersModule_.clear();
  }

  // Record streams now reading the test's speakers monitor or microphone.
  int recordingsOnTestDevices() const {
    std::set<std::string> indices;
    std::istringstream sources(runCommand("pactl list short sources").output);
    for (std::string line; std::getline(sources, line);) {
      std::istringstream fields(line);
      std::string index, name;
      fields >> index >> name;
      if (name == speakers_ + ".monitor" || name == microphone_) indices.insert(index);
    }
    int count = 0;
    std::istringstream outputs(runCommand("pactl list short source-outputs").output);
    for (std::string line; std::getline(outputs, line);) {
      std::istringstream fields(line);
      std::string index, source;
      fields >> index >> source;
      count += indices.count(source) ? 1 : 0;
    }
    return count;
  }

  const std::string& speakers() const { return speakers_; }
  const std::string& microphoneInput() const { return microphoneIn_; }  // play "speech" here

  ScratchFolder scratch_;

 private:
  static int& counter() {
    static int value = 0;
    return value;
  }
  static std::string load(const std::string& arguments) {
    auto result = runCommand("pactl load-module " + arguments);
    return result.status == 0 ? result.output : std::string();
  }

  std::string speakers_, microphoneIn_, microphone_;
  std::string speakersModule_, microphoneInModule_;
};

}  // namespace tessary::testing
