#include "Transcription/Toolkit/PocketSphinxDecoder.h"

#include <pocketsphinx.h>
#include <sphinxbase/cmn.h>
#include <sphinxbase/feat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <optional>
#include <sstream>

#include "Core/Base/TessaryError.h"

namespace tessary::speechkit {

namespace {

constexpr double kFramesPerSecond = 100;

// PocketSphinx marks silence and noise as words of their own ("<sil>",
// "[NOISE]", "++UH++") and alternate pronunciations with "(2)".
std::optional<std::string> spokenWord(const char* raw) {
  if (!raw) return std::nullopt;
  std::string word(raw);
  if (word.empty() || word.front() == '<' || word.front() == '[' || word.front() == '+') return std::nullopt;
  if (word.back() == ')') {
    if (const std::size_t open = word.rfind('('); open != std::string::npos && open > 0) word.resize(open);
  }
  if (word.empty()) return std::nullopt;
  return word;
}

// Loading and freeing touch the libraries' process-wide logging state.
std::mutex& lifecycleMutex() {
  static std::mutex mutex;
  return mutex;
}

std::int16_t toPCM16(float sample) {
  const float clipped = std::clamp(sample, -1.0f, 1.0f);
  return static_cast<std::int16_t>(std::lrint(clipped * 32767.0f));
}

void failUnless(bool ok, const std::filesystem::path& folder, const char* step) {
  if (!ok) {
    throw TessaryError::unsupported("PocketSphinx failed to " + std::string(step) + " with the model in " +
                                    folder.string());
  }
}

}  // namespace

PocketSphinxDecoder::PocketSphinxDecoder(const std::filesystem::path& modelFolder) : folder_(modelFolder) {
  const std::string name = modelFolder.filename().string();
  const std::string hmm = (modelFolder / name).string();
  const std::string lm = (modelFolder / (name + ".lm.bin")).string();
  const std::string dict = (modelFolder / ("cmudict-" + name + ".dict")).string();
  for (const auto& file : {hmm, lm, dict}) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
      throw TessaryError::unsupported("PocketSphinx model file missing: " + file);
    }
  }
  std::lock_guard lock(lifecycleMutex());
  // The decoder's own speech detection would drop frames and shift the word times.
  cmd_ln_t* config =
      cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm", lm.c_str(), "-dict", dict.c_str(),
                  "-samprate", "16000", "-remove_silence", "no", "-logfn", "/dev/null", nullptr);
  failUnless(config != nullptr, modelFolder, "read its settings");
  decoder_ = ps_init(config);
  cmd_ln_free_r(config);
  failUnless(decoder_ != nullptr, modelFolder, "load");
}

PocketSphinxDecoder::~PocketSphinxDecoder() {
  std::lock_guard lock(lifecycleMutex());
  if (decoder_) ps_free(decoder_);
}

void PocketSphinxDecoder::startUtterance() {
  if (inUtterance_) return;
  failUnless(ps_start_utt(decoder_) >= 0, folder_, "start an utterance");
  inUtterance_ = true;
}

void PocketSphinxDecoder::process(std::span<const float> samples) {
  if (!inUtterance_) startUtterance();
  std::vector<std::int16_t> pcm(samples.size());
  std::transform(samples.begin(), samples.end(), pcm.begin(), toPCM16);
  if (pcm.empty()) return;
  failUnless(ps_process_raw(decoder_, pcm.data(), pcm.size(), FALSE, FALSE) >= 0, folder_, "decode audio");
}

std::vector<DecodedWord> PocketSphinxDecoder::decodeUtterance(std::span<const float> samples) {
  abandonUtterance();
  startUtterance();
  std::vector<std::int16_t> pcm(samples.size());
  std::transform(samples.begin(), samples.end(), pcm.begin(), toPCM16);
  if (!pcm.empty()) {
    const bool ok = ps_process_raw(decoder_, pcm.data(), pcm.size(), FALSE, TRUE) >= 0;
    if (!ok) abandonUtterance();
    failUnless(ok, folder_, "decode audio");
  }
  return endUtterance();
}

std::vector<std::string> PocketSphinxDecoder::hypothesisWords() {
  std::vector<std::string> words;
  if (!inUtterance_) return words;
  int32 score = 0;
  const char* hypothesis = ps_get_hyp(decoder_, &score);
  if (!hypothesis) return words;
  std::istringstream in(hypothesis);
  for (std::string raw; in >> raw;) {
    if (auto word = spokenWord(raw.c_str())) words.push_back(std::move(*word));
  }
  return words;
}

std::vector<DecodedWord> PocketSphinxDecoder::endUtterance() {
  std::vector<DecodedWord> words;
  if (!inUtterance_) return words;
  inUtterance_ = false;
  failUnless(ps_end_utt(decoder_) >= 0, folder_, "end an utterance");
  for (ps_seg_t* seg = ps_seg_iter(decoder_); seg; seg = ps_seg_next(seg)) {
    auto word = spokenWord(ps_seg_word(seg));
    if (!word) continue;
    int startFrame = 0;
    int endFrame = 0;
    ps_seg_frames(seg, &startFrame, &endFrame);
    words.push_back({std::move(*word), startFrame / kFramesPerSecond, (endFrame + 1) / kFramesPerSecond});
  }
  return words;
}

void PocketSphinxDecoder::abandonUtterance() {
  if (!inUtterance_) return;
  inUtterance_ = false;
  ps_end_utt(decoder_);
}

}  // namespace tessary::speechkit

namespace tessary::speechkit {

void PocketSphinxDecoder::adoptCepstralMean(const PocketSphinxDecoder& other) {
  feat_t* source = ps_get_feat(other.decoder_);
  feat_t* target = ps_get_feat(decoder_);
  if (!source || !target || !source->cmn_struct || !target->cmn_struct) return;
  if (source->cmn_struct->veclen != target->cmn_struct->veclen) return;
  cmn_live_set(target->cmn_struct, source->cmn_struct->cmn_mean);
}

}  // namespace tessary::speechkit
