// One PocketSphinx decoder over a model folder, decoding one utterance at a
// time. Not thread-safe; its owner serialises the calls.
#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct ps_decoder_s;

namespace tessary::speechkit {

struct DecodedWord {
  std::string text;  // fillers removed, alternates' "(2)" dropped
  double start = 0;  // seconds from the utterance's first sample
  double end = 0;
};

class PocketSphinxDecoder {
 public:
  // Loads "<folder>/<name>" (acoustic model), "<folder>/<name>.lm.bin" and
  // "<folder>/cmudict-<name>.dict", where <name> is the folder's own name.
  // Throws `TessaryError::unsupported` naming the folder when it cannot.
  explicit PocketSphinxDecoder(const std::filesystem::path& modelFolder);
  ~PocketSphinxDecoder();
  PocketSphinxDecoder(const PocketSphinxDecoder&) = delete;
  PocketSphinxDecoder& operator=(const PocketSphinxDecoder&) = delete;

  const std::filesystem::path& modelFolder() const { return folder_; }

  // One whole utterance at once: the decoder normalises it as a whole, so the
  // result does not depend on what it heard before.
  std::vector<DecodedWord> decodeUtterance(std::span<const float> samples);

  // An utterance fed piece by piece, for a running guess.
  bool inUtterance() const { return inUtterance_; }
  void startUtterance();
  // 16 kHz mono samples in [-1, 1]; louder ones are clipped.
  void process(std::span<const float> samples);
  // The current best guess of the utterance's words.
  std::vector<std::string> hypothesisWords();
  // Ends the utterance and returns its words with their times.
  std::vector<DecodedWord> endUtterance();
  // Ends the utterance, dropping what was heard.
  void abandonUtterance();

  // Starts the next piecewise utterance from the cepstral mean that `other`
  // measured over its last whole utterance, so the running guess does not
  // begin from the model's generic prior after the first sentence.
  void adoptCepstralMean(const PocketSphinxDecoder& other);

 private:
  std::filesystem::path folder_;
  ps_decoder_s* decoder_ = nullptr;
  bool inUtterance_ = false;
};

}  // namespace tessary::speechkit
