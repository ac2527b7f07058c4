// A running transcription on PocketSphinx. The audio of the current
// utterance is kept until the pause finder confirms a pause (or the
// utterance grows too long); the utterance is then decoded as a whole and
// its words settle as tokens. The last word before a pause (and at the end)
// gets a full stop and the word after it a capital letter, so that the text
// reads as sentences. A second decoder, when given, follows the audio as it
// comes to offer a running guess of the unsettled words. Not thread-safe.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Transcription/Toolkit/PauseFinding.h"
#include "Transcription/Toolkit/PocketSphinxDecoder.h"
#include "Transcription/Toolkit/RecognizerTypes.h"

namespace tessary::speechkit {

class PocketSphinxSession {
 public:
  // `live` may be null: then the running transcript holds settled words only.
  PocketSphinxSession(std::shared_ptr<PocketSphinxDecoder> settling,
                      std::shared_ptr<PocketSphinxDecoder> live, PauseSettings pauses);

  // Drops everything heard; times count from 0 again.
  void reset();
  // Keeps samples for `processQueued`.
  void queue(std::span<const float> samples);
  // Feeds the kept samples.
  void processQueued();
  // Settles the last utterance and returns the whole text since the reset.
  std::string finish();

  // Settled text and the current guess, joined.
  std::string runningTranscript();
  // Settled tokens not taken yet.
  std::vector<TokenTiming> takeTokens();
  // Every settled token since the reset.
  const std::vector<TokenTiming>& tokens() const { return tokens_; }
  std::string settledText() const;

 private:
  void settleUtterance(bool endsSentence);
  static std::string capitalized(const std::string& word);

  std::shared_ptr<PocketSphinxDecoder> settling_;
  std::shared_ptr<PocketSphinxDecoder> live_;
  PauseSettings pauses_;
  std::vector<float> queued_;
  std::vector<float> utterance_;  // the unsettled audio
  std::size_t utteranceStart_ = 0;
  std::size_t recentStart_ = 0;  // where pause finding looks from, within the utterance
  std::vector<TokenTiming> tokens_;
  std::size_t taken_ = 0;
  bool capitalizeNext_ = true;
};

}  // namespace tessary::speechkit
