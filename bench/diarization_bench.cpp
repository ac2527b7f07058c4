// Diarization quality and speed on scripted dialogues of espeak-ng voices.
// Each dialogue is built turn by turn, so who speaks when is known to the
// sample; the diarization error rate (missed speech + false alarm + speaker
// confusion over the reference speech, with the best one-to-one mapping of
// found to true speakers and a 0.25 s collar around every reference
// boundary) is reported with the real-time factor ("rtf": seconds of work
// per second of audio) and the number of speakers found against the true
// count. The tuning dialogues are the voices that set the diarizer's
// population statistics and thresholds; the held-out ones measure it. The
// "Counted" variants pass the true speaker count.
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
#include "App/DiarizationComposition/VoiceprintStore.h"
#include "HeldOutDialogues.h"

namespace {

using namespace tessary;
using namespace tessary::diarizer::testing;

// Diarizes every dialogue of `list` and reports the pooled error, the
// speakers found against the true count and the real-time factor. `counted`
// hands each dialogue its true speaker count.
void runDialogues(benchmark::State& state, const std::vector<Dialogue>& list, bool counted) {
  const auto scheduler = ResourceScheduler::create();
  SpeakerDiarizationBackend backend(SpeakerDiarizationBackend::Options{scheduler});
  Workspace models;
  Score total;
  double audio = 0, work = 0, found = 0, truth = 0, countRight = 0;
  int runs = 0;
  for (auto _ : state) {
    for (const Dialogue& dialogue : list) {
      const auto started = std::chrono::steady_clock::now();
      const auto turns = DiarizationArtifacts::rootOverride().withValue(models.path(), [&] {
        return backend.diarize(PCMBuffer{dialogue.samples, AudioFormat::pcm16kMono()},
                               counted ? std::optional<int>(dialogue.speakers) : std::nullopt);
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
      truth += dialogue.speakers;
      countRight += static_cast<int>(names.size()) == dialogue.speakers ? 1 : 0;
      ++runs;
    }
  }
  const double scored = std::max(1e-9, total.scored);
  const double per = std::max(1, runs);
  state.counters["DER%"] = 100 * (total.missed + total.falseAlarm + total.confusion) / scored;
  state.counters["miss%"] = 100 * total.missed / scored;
  state.counters["fa%"] = 100 * total.falseAlarm / scored;
  state.counters["conf%"] = 100 * total.confusion / scored;
  state.counters["rtf"] = work / std::max(1e-9, audio);
  state.counters["speakers"] = found / per;
  state.counters["true"] = truth / per;
  state.counters["countOK"] = countRight / std::max(1, static_cast<int>(state.iterations()));
  state.counters["dialogues"] = static_cast<double>(list.size());
  state.counters["audio_s"] = audio / std::max(1, static_cast<int>(state.iterations()));
}

void tuningBenchmark(benchmark::State& state, int speakers, bool counted) {
  runDialogues(state, dialogues(speakers), counted);
}

// The held-out dialogues one by one, so each count and error shows.
void heldOutBenchmark(benchmark::State& state, bool counted) {
  const auto& all = heldOutDialogues();
  const auto index = static_cast<std::size_t>(state.range(0));
  if (index >= all.size()) {
    runDialogues(state, all, counted);
    return;
  }
  runDialogues(state, {all[index]}, counted);
}

// Voiceprints on the held-out voices. Every voice is enrolled from the first
// half of its speech in its dialogue and identified from the second half,
// against all held-out voices ("known": named correctly) and against all
// others, its own left out ("unknown": named wrongly, as anyone), with the
// match threshold of the enrolled-voice store; with the median cosine
// distance of a voice to its own enrolment and to the nearest other voice.
void voiceprintBenchmark(benchmark::State& state) {
  const auto scheduler = ResourceScheduler::create();
  SpeakerDiarizationBackend backend(SpeakerDiarizationBackend::Options{scheduler});
  Workspace models;
  const auto excerpt = [](const Dialogue& dialogue, int speaker, bool firstHalf) {
    std::vector<const ReferenceTurn*> own;
    for (const auto& turn : dialogue.reference)
      if (turn.speaker == speaker) own.push_back(&turn);
    const std::size_t half = (own.size() + 1) / 2;
    std::vector<float> samples;
    for (std::size_t i = firstHalf ? 0 : half; i < (firstHalf ? half : own.size()); ++i) {
      const auto first = static_cast<std::size_t>(own[i]->start * kRate);
      const auto end = std::min(dialogue.samples.size(), static_cast<std::size_t>(own[i]->end * kRate));
      samples.insert(samples.end(), dialogue.samples.begin() + static_cast<std::ptrdiff_t>(first),
                     dialogue.samples.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return samples;
  };
  double known = 0, knownRight = 0, unknown = 0, unknownNamed = 0;
  std::vector<double> sameDistances, otherDistances;  // own voice; nearest other voice
  for (auto _ : state) {
    std::vector<SpeakerProfile> profiles;
    std::vector<std::pair<std::string, std::vector<float>>> probes;
    const auto embed = [&](const std::vector<float>& samples) {
      return DiarizationArtifacts::rootOverride().withValue(models.path(),
                                                            [&] { return backend.embedding(samples); });
    };
    for (std::size_t d = 0; d < heldOutDialogues().size(); ++d) {
      const Dialogue& dialogue = heldOutDialogues()[d];
      for (int speaker = 0; speaker < dialogue.speakers; ++speaker) {
        const std::string name = voiceName(heldOutRecipes()[d].speakers[static_cast<std::size_t>(speaker)].voice);
        const auto enrolled = embed(excerpt(dialogue, speaker, true));
        const auto probe = embed(excerpt(dialogue, speaker, false));
        if (!enrolled || !probe) continue;
        profiles.push_back({name, VoiceprintStore::normalizedEmbedding(enrolled->vector), Date{}, "bench"});
        probes.emplace_back(name, probe->vector);
      }
    }
    for (const auto& [name, vector] : probes) {
      double nearestOther = 2;
      for (const auto& profile : profiles) {
        double dot = 0;
        for (std::size_t i = 0; i < vector.size() && i < profile.embedding.size(); ++i)
          dot += static_cast<double>(vector[i]) * profile.embedding[i];
        if (profile.name == name) sameDistances.push_back(1 - dot);
        else nearestOther = std::min(nearestOther, 1 - dot);
      }
      otherDistances.push_back(nearestOther);
      const auto match = VoiceprintStore::bestMatch(profiles, vector, "bench");
      ++known;
      if (match && match->name == name) ++knownRight;
      std::vector<SpeakerProfile> others;
      for (const auto& profile : profiles)
        if (profile.name != name) others.push_back(profile);
      ++unknown;
      if (VoiceprintStore::bestMatch(others, vector, "bench")) ++unknownNamed;
    }
  }
  state.counters["voices"] = known / std::max<double>(1, static_cast<double>(state.iterations()));
  state.counters["knownNamedRight%"] = 100 * knownRight / std::max(1.0, known);
  state.counters["unknownNamed%"] = 100 * unknownNamed / std::max(1.0, unknown);
  state.counters["threshold"] = VoiceprintStore::kMatchThreshold;
  const auto median = [](std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
  };
  state.counters["ownDistance"] = median(sameDistances);
  state.counters["otherDistance"] = median(otherDistances);
}

BENCHMARK_CAPTURE(tuningBenchmark, Diarization / Tuning / TwoSpeakers, 2, false)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tuningBenchmark, Diarization / Tuning / ThreeSpeakers, 3, false)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tuningBenchmark, Diarization / Tuning / FourSpeakers, 4, false)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tuningBenchmark, Diarization / Tuning / TwoSpeakersCounted, 2, true)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tuningBenchmark, Diarization / Tuning / FourSpeakersCounted, 4, true)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// Arguments 0–5: one held-out dialogue each; 6: all of them pooled.
BENCHMARK_CAPTURE(heldOutBenchmark, Diarization / HeldOut, false)
    ->DenseRange(0, 6)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(heldOutBenchmark, Diarization / HeldOutCounted, true)
    ->DenseRange(0, 6)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(voiceprintBenchmark)->Name("Diarization/HeldOut/Voiceprints")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
