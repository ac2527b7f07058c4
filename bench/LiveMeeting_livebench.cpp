// The meeting so far at minute 60, right after a request at minute 59, next
// to a full rebuild of the same 60 minutes (the ratio is what the windowed
// reuse buys); and the peak memory of rebuilding two hours next to fifteen
// minutes, each in a child process of its own (the block-wise rebuild should
// keep them about equal).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "App/LiveMeeting/Assist/MeetingSoFar.h"
#include "App/LiveMeeting/Recovery/MeetingRecovery.h"
#include "App/Shell/Rules/SupportPaths.h"
#include "Capture/Wav/WavFile.h"

namespace {

namespace fs = std::filesystem;
using namespace tessary;
using namespace tessary::live;

constexpr std::int64_t kRate = 16000;

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "tessary-live-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Work in proportion to the audio, as a speech engine's is: a few passes over
// every sample. One line per ten seconds.
class ProportionalEngine final : public Transcriber {
 public:
  std::vector<Segment> transcribeBatch(const PCMBuffer& buffer, const DocumentID& id,
                                       const std::optional<LanguageHint>&) override {
    double energy = 0;
    for (int pass = 0; pass < 8; ++pass) {
      for (float sample : buffer.samples) energy += std::sqrt(std::abs(sample) + pass);
    }
    benchmark::DoNotOptimize(energy);
    std::vector<Segment> lines;
    for (std::size_t start = 0; start < buffer.samples.size(); start += 10 * kRate) {
      lines.push_back(Segment{.id = SegmentID::make(), .documentID = id, .tsStart = double(start) / kRate,
                              .text = "words " + std::to_string(start)});
    }
    return lines;
  }
  PartialSegmentStream transcribeStream(ChunkStream) override { return nullptr; }
};

float sampleAt(std::int64_t n) { return 0.2f * std::sin(static_cast<float>(n % 16000) * 0.05f); }

MeetingSoFarRun meetingRun(std::shared_ptr<ProportionalEngine> engine, std::int64_t* recorded) {
  MeetingSoFarRun run;
  run.documentID = "doc_bench";
  run.sessionID = "S";
  run.vocabularyIdentity = "v";
  run.recordedSamples = [recorded](ChunkSource) { return *recorded; };
  run.samples = [recorded](ChunkSource, std::int64_t from, std::int64_t to) {
    std::vector<float> samples;
    for (std::int64_t n = from; n < std::min(to, *recorded); ++n) samples.push_back(sampleAt(n));
    return samples;
  };
  run.transcribe = [engine](std::vector<float> samples) {
    std::vector<LiveTranscript::Utterance> utterances;
    for (const auto& line : engine->transcribeBatch({std::move(samples), AudioFormat::pcm16kMono()}, DocumentID("d"), {})) {
      utterances.push_back({line.tsStart.value_or(0), line.text});
    }
    return utterances;
  };
  return run;
}

fs::path writeRecording(const fs::path& folder, int minutes) {
  const fs::path file = folder / ("meeting-" + std::to_string(minutes) + ".wav");
  if (fs::exists(file)) return file;
  capture::WavWriter writer(file, kRate);
  std::vector<float> second(kRate);
  for (std::int64_t s = 0; s < minutes * 60; ++s) {
    for (std::int64_t i = 0; i < kRate; ++i) second[i] = sampleAt(s * kRate + i);
    writer.write(second);
  }
  writer.finish();
  return file;
}

std::vector<Segment> rebuildTranscript(const fs::path& file) {
  MeetingRecovery::Services services;
  services.transcriber = std::make_shared<ProportionalEngine>();
  services.dictationLanguage = [] { return std::string("en-US"); };
  return MeetingRecovery::transcribeRecording(services, file, "doc_bench", VocabularySnapshot::none(), nullptr);
}

void BM_MeetingSoFarAtMinute60AfterMinute59(benchmark::State& state) {
  ScratchFolder folder;
  shell::setSupportDirectoryOverride(folder.path() / "support");
  auto engine = std::make_shared<ProportionalEngine>();
  std::int64_t recorded = 0;
  for (auto _ : state) {
    state.PauseTiming();
    tessary::live::LiveTranscriptStore::remove("doc_bench");
    recorded = 59 * 60 * kRate;
    buildMeetingSoFar(meetingRun(engine, &recorded));
    recorded = 60 * 60 * kRate;
    state.ResumeTiming();
    const auto outcome = buildMeetingSoFar(meetingRun(engine, &recorded));
    benchmark::DoNotOptimize(outcome.text.size());
  }
  shell::setSupportDirectoryOverride(std::nullopt);
}
BENCHMARK(BM_MeetingSoFarAtMinute60AfterMinute59)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FullRebuildOf60Minutes(benchmark::State& state) {
  ScratchFolder folder;
  const fs::path file = writeRecording(folder.path(), 60);
  for (auto _ : state) benchmark::DoNotOptimize(rebuildTranscript(file).size());
}
BENCHMARK(BM_FullRebuildOf60Minutes)->Unit(benchmark::kMillisecond)->Iterations(1);

// The rebuild in a child process; its peak resident memory in MiB.
void BM_RebuildPeakMemory(benchmark::State& state) {
  const int minutes = static_cast<int>(state.range(0));
  ScratchFolder folder;
  const fs::path file = writeRecording(folder.path(), minutes);
  double peakMiB = 0;
  for (auto _ : state) {
    const pid_t child = ::fork();
    if (child == 0) {
      const auto lines = rebuildTranscript(file);
      ::_exit(lines.empty() ? 1 : 0);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  }
  state.counters["peak_MiB"] = peakMiB;
}
BENCHMARK(BM_RebuildPeakMemory)->Arg(15)->Arg(120)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
