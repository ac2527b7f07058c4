// Diarization quality and speed on scripted dialogues of espeak-ng voices.
// Each dialogue is built turn by turn, so who speaks when is known to the
// sample; the diarization error rate (missed speech + false alarm + speaker
// confusion over the reference speech, with the best one-to-one mapping of
// found to true speakers and a 0.25 s collar around every reference
// boundary) is reported with the real-time factor ("rtf": seconds of work
// per second of audio) and the number of speakers found. The "Counted"
// variants pass the true speaker count.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <numeric>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "Transcription/Diarizer/DiarizationArtifacts.h"
#include "Transcription/Diarizer/SpeakerDiarizationBackend.h"
#include "Transcription/tests/Diarizer/DialogueFixtures.h"

namespace {

using namespace tessary;
using namespace tessary::diarizer::testing;

void diarizationBenchmark(benchmark::State& state, int speakers, bool counted) {
  const auto& list = dialogues(speakers);
  const auto scheduler = ResourceScheduler::create();
  SpeakerDiarizationBackend backend(SpeakerDiarizationBackend::Options{scheduler});
  Workspace models;
  Score total;
  double audio = 0, work = 0, found = 0;
  int runs = 0;
  for (auto _ : state) {
    for (const Dialogue& dialogue : list) {
      const auto started = std::chrono::steady_clock::now();
      const auto turns = DiarizationArtifacts::rootOverride().withValue(models.path(), [&] {
        return backend.diarize(PCMBuffer{dialogue.samples, AudioFormat::pcm16kMono()},
                               counted ? std::optional<int>(speakers) : std::nullopt);
      });
      work += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      audio += dialogue.seconds();
      const Score s = score(dialogue, turns);
      total.scored += s.scored;
      total.missed += s.missed;
      total.falseAlarm += s.falseAlarm;
      total.confusion += s.confusion;
      std::set<std::string> names;
      for (const auto& turn : turns) names.insert(turn.speaker);
      found += static_cast<double>(names.size());
      ++runs;
    }
  }
  const double scored = std::max(1e-9, total.scored);
  state.counters["DER%"] = 100 * (total.missed + total.falseAlarm + total.confusion) / scored;
  state.counters["miss%"] = 100 * total.missed / scored;
  state.counters["fa%"] = 100 * total.falseAlarm / scored;
  state.counters["conf%"] = 100 * total.confusion / scored;
  state.counters["rtf"] = work / std::max(1e-9, audio);
  state.counters["speakers"] = found / std::max(1, runs);
  state.counters["audio_s"] = audio / std::max(1, static_cast<int>(state.iterations()));
}

BENCHMARK_CAPTURE(diarizationBenchmark, Diarization / TwoSpeakers, 2, false)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(diarizationBenchmark, Diarization / ThreeSpeakers, 3, false)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(diarizationBenchmark, Diarization / FourSpeakers, 4, false)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(diarizationBenchmark, Diarization / TwoSpeakersCounted, 2, true)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(diarizationBenchmark, Diarization / FourSpeakersCounted, 4, true)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
