#include "Transcription/Toolkit/PocketSphinxSession.h"

#include <algorithm>
#include <utility>

#include "Core/Text/Text.h"

namespace tessary::speechkit {

namespace {

constexpr std::size_t kBlockSamples = 1600;           // 0.1 s between pause checks
constexpr std::size_t kRecentSamples = 32000;         // 2 s: enough to see speech, then a full pause
constexpr std::size_t kMaxUtteranceSamples = 480000;  // 30 s: longer stretches are cut without a pause
constexpr double kSampleRate = 16000;

bool endsWithTerminal(const std::string& word) {
  return !word.empty() && (word.back() == '.' || word.back() == '?' || word.back() == '!');
}

}  // namespace

PocketSphinxSession::PocketSphinxSession(std::shared_ptr<PocketSphinxDecoder> settling,
                                         std::shared_ptr<PocketSphinxDecoder> live, PauseSettings pauses)
    : settling_(std::move(settling)), live_(std::move(live)), pauses_(pauses) {}

void PocketSphinxSession::reset() {
  if (live_) live_->abandonUtterance();
  queued_.clear();
  utterance_.clear();
  utteranceStart_ = 0;
  recentStart_ = 0;
  tokens_.clear();
  taken_ = 0;
  capitalizeNext_ = true;
}

void PocketSphinxSession::queue(std::span<const float> samples) {
  queued_.insert(queued_.end(), samples.begin(), samples.end());
}

void PocketSphinxSession::processQueued() {
  const std::vector<float> pending = std::exchange(queued_, {});
  for (std::size_t offset = 0; offset < pending.size(); offset += kBlockSamples) {
    const std::span<const float> block(pending.data() + offset,
                                       std::min(kBlockSamples, pending.size() - offset));
    if (live_) live_->process(block);
    utterance_.insert(utterance_.end(), block.begin(), block.end());
    if (utterance_.size() - recentStart_ > kRecentSamples) recentStart_ = utterance_.size() - kRecentSamples;

    const auto stretches = spokenStretches(std::span(utterance_).subspan(recentStart_), pauses_);
    if (std::any_of(stretches.begin(), stretches.end(), [](const SpokenStretch& s) { return s.closed; })) {
      settleUtterance(true);
    } else if (utterance_.size() >= kMaxUtteranceSamples) {
      settleUtterance(false);
    }
  }
}

std::string PocketSphinxSession::finish() {
  processQueued();
  if (!utterance_.empty()) settleUtterance(true);
  return settledText();
}

void PocketSphinxSession::settleUtterance(bool endsSentence) {
  if (live_) live_->abandonUtterance();
  const double offset = static_cast<double>(utteranceStart_) / kSampleRate;
  const std::vector<DecodedWord> words = settling_->decodeUtterance(utterance_);
  if (live_) live_->adoptCepstralMean(*settling_);
  utteranceStart_ += utterance_.size();
  utterance_.clear();
  recentStart_ = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string text = capitalizeNext_ ? capitalized(words[i].text) : words[i].text;
    capitalizeNext_ = false;
    if (endsSentence && i + 1 == words.size()) {
      if (!endsWithTerminal(text)) text += '.';
      capitalizeNext_ = true;
    }
    tokens_.push_back(
        {" " + text, static_cast<int>(tokens_.size()), offset + words[i].start, offset + words[i].end, 1.0f});
  }
}

std::string PocketSphinxSession::capitalized(const std::string& word) {
  const std::string first = text::graphemePrefix(word, 1);
  return text::uppercased(first) + word.substr(first.size());
}

std::string PocketSphinxSession::settledText() const {
  std::string text;
  for (const WordTiming& word : wordTimings(tokens_)) {
    if (!text.empty()) text += ' ';
    text += word.word;
  }
  return text;
}

std::string PocketSphinxSession::runningTranscript() {
  std::string text = settledText();
  if (!live_) return text;
  bool capitalize = capitalizeNext_;
  for (const std::string& word : live_->hypothesisWords()) {
    if (!text.empty()) text += ' ';
    text += capitalize ? capitalized(word) : word;
    capitalize = false;
  }
  return text;
}

std::vector<TokenTiming> PocketSphinxSession::takeTokens() {
  std::vector<TokenTiming> fresh(tokens_.begin() + static_cast<std::ptrdiff_t>(taken_), tokens_.end());
  taken_ = tokens_.size();
  return fresh;
}

}  // namespace tessary::speechkit
