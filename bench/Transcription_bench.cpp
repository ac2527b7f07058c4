// Batch transcription through our path (routed transcriber, unified engine,
// PocketSphinx adapter with pause cutting) next to a direct PocketSphinx
// decode of the same samples in the same run. Counters: each one's real-time
// factor ("rtf": seconds of work per second of audio), the words each heard,
// and "agreement", the share of the direct decode's words that our path also
// heard in the same order (longest common subsequence), and for each,
// "accuracy": the share of the script's words heard in order.
#include <benchmark/benchmark.h>
#include <pocketsphinx.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "Capture/Decoding/FileDecoding.h"
#include "Core/Text/Text.h"
#include "Transcription/Toolkit/PocketSphinxToolkit.h"
#include "Transcription/Transcribers/RoutedTranscriber.h"

namespace {

namespace fs = std::filesystem;
using namespace tessary;

constexpr int kRepeats = 10;

// About 90 s of synthetic speech in phrases with short breaks, decoded to
// 16 kHz mono once per process.
class SpeechSample {
 public:
  SpeechSample() {
    std::string folder = (fs::temp_directory_path() / "tessary-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = folder;
    const fs::path wav = folder_ / "speech.wav";
    std::string words;
    for (int i = 0; i < kRepeats; ++i) {
      words +=
          "thank you very much <break time=\"600ms\"/> please call me tomorrow <break time=\"600ms\"/> "
          "we will meet again on monday morning <break time=\"600ms\"/> one two three four five "
          "<break time=\"600ms\"/> the lazy dog <break time=\"600ms\"/> ";
    }
    const std::string command =
        "espeak-ng -v en-us+f2 -s 160 -m -w '" + wav.string() + "' '<speak>" + words + "</speak>'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot make the benchmark speech");
    for (const PCMChunk& chunk : AudioPCM::decodeFile(wav)) {
      samples_.insert(samples_.end(), chunk.samples.begin(), chunk.samples.end());
    }
  }
  ~SpeechSample() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  const std::vector<float>& samples() const { return samples_; }
  double seconds() const { return static_cast<double>(samples_.size()) / 16000.0; }

 private:
  fs::path folder_;
  std::vector<float> samples_;
};

constexpr const char* kPhrases =
    "thank you very much please call me tomorrow we will meet again on monday morning one two three four "
    "five "
    "the lazy dog ";

const SpeechSample& speech() {
  static const SpeechSample sample;
  return sample;
}

// Lower-case words without punctuation.
std::vector<std::string> plainWords(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text::lowercased(text));
  for (std::string word; in >> word;) {
    word.erase(std::remove_if(word.begin(), word.end(), [](char c) { return c == '.' || c == ','; }),
               word.end());
    if (!word.empty()) words.push_back(word);
  }
  return words;
}

std::size_t commonSubsequence(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<std::size_t> previous(b.size() + 1, 0);
  std::vector<std::size_t> current(b.size() + 1, 0);
  for (const auto& word : a) {
    for (std::size_t j = 0; j < b.size(); ++j) {
      current[j + 1] = word == b[j] ? previous[j] + 1 : std::max(previous[j + 1], current[j]);
    }
    std::swap(previous, current);
  }
  return previous[b.size()];
}

double accuracy(const std::vector<std::string>& heard) {
  std::string script;
  for (int i = 0; i < kRepeats; ++i) script += kPhrases;
  const auto expected = plainWords(script);
  return static_cast<double>(commonSubsequence(expected, heard)) / static_cast<double>(expected.size());
}

std::vector<std::string> directWords;

void BM_DirectPocketSphinx(benchmark::State& state) {
  const auto& samples = speech().samples();
  std::vector<std::int16_t> pcm(samples.size());
  std::transform(samples.begin(), samples.end(), pcm.begin(),
                 [](float s) { return static_cast<std::int16_t>(std::clamp(s, -1.0f, 1.0f) * 32767.0f); });
  const std::string model = "/usr/share/pocketsphinx/model/en-us/";
  cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", (model + "en-us").c_str(), "-lm",
                                 (model + "en-us.lm.bin").c_str(), "-dict",
                                 (model + "cmudict-en-us.dict").c_str(), "-logfn", "/dev/null", nullptr);
  ps_decoder_t* decoder = ps_init(config);
  cmd_ln_free_r(config);
  if (!decoder) {
    state.SkipWithError("PocketSphinx did not load");
    return;
  }
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    ps_start_utt(decoder);
    ps_process_raw(decoder, pcm.data(), pcm.size(), FALSE, TRUE);
    ps_end_utt(decoder);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int32 score = 0;
    const char* hypothesis = ps_get_hyp(decoder, &score);
    directWords = plainWords(hypothesis ? hypothesis : "");
  }
  ps_free(decoder);
  state.counters["rtf"] = seconds / static_cast<double>(state.iterations()) / speech().seconds();
  state.counters["words"] = static_cast<double>(directWords.size());
  state.counters["accuracy"] = accuracy(directWords);
  state.counters["audio_seconds"] = speech().seconds();
}

void BM_RoutedBatchOnPocketSphinx(benchmark::State& state) {
  auto toolkit = speechkit::makePocketSphinxToolkit();
  auto scheduler = ResourceScheduler::create();
  RoutedTranscriber routed(560, std::make_shared<UnifiedModel>(toolkit, scheduler),
                           std::make_shared<NemotronModel>(toolkit, scheduler));
  const PCMBuffer buffer{speech().samples(), AudioFormat::pcm16kMono()};
  const DocumentID document("doc_bench");
  // Loading the model is not part of a transcription.
  if (!routed.prewarm("en")) {
    state.SkipWithError("the English model is not installed");
    return;
  }
  std::vector<std::string> words;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const auto segments = routed.transcribeBatch(buffer, document, LanguageHint{Language("en")});
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string text;
    for (const auto& segment : segments) text += segment.text + " ";
    words = plainWords(text);
  }
  state.counters["rtf"] = seconds / static_cast<double>(state.iterations()) / speech().seconds();
  state.counters["words"] = static_cast<double>(words.size());
  state.counters["accuracy"] = accuracy(words);
  if (!directWords.empty()) {
    state.counters["agreement"] =
        static_cast<double>(commonSubsequence(directWords, words)) / static_cast<double>(directWords.size());
    state.counters["same_words"] = words == directWords ? 1 : 0;
  }
}

BENCHMARK(BM_DirectPocketSphinx)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_RoutedBatchOnPocketSphinx)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
