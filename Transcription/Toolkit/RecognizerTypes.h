// Plain values that cross the speech toolkit's interface: token and word
// timings, recogniser settings and progress reports. Times are seconds from
// the first sample the recogniser was given since its last reset.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessary::speechkit {

// One recognised token. A token whose text begins with a space starts a new
// word; any other token continues the word before it (the first token always
// starts one).
struct TokenTiming {
  std::string token;
  int tokenId = 0;
  double start = 0;
  double end = 0;
  float confidence = 1;

  bool operator==(const TokenTiming&) const = default;
};

// One word built from tokens; its text carries no leading space.
struct WordTiming {
  std::string word;
  double start = 0;
  double end = 0;

  bool operator==(const WordTiming&) const = default;
};

// What an offline recogniser or a finished stream gives back.
struct TimedTranscript {
  std::string text;
  std::vector<TokenTiming> tokenTimings;

  bool operator==(const TimedTranscript&) const = default;
};

// Groups tokens into words: a word runs from its first token's start to its
// last token's end, its text the tokens' texts joined with the leading space
// of the first removed. Tokens with empty text are skipped.
std::vector<WordTiming> wordTimings(std::span<const TokenTiming> tokens);

enum class EncoderPrecision { int8, float16 };

// The settings a unified recogniser is built with. An engine uses what it can
// of them; `language` picks the model ("auto" or "" for the engine's default).
struct RecognizerConfig {
  int leftContextFrames = 70;
  int chunkFrames = 2;
  int rightContextFrames = 5;
  int sampleRate = 16000;
  int samplesPerFrame = 1280;
  int melFeatures = 128;
  int decoderLayers = 2;
  int decoderWidth = 640;
  std::optional<int> blankIndex;  // none: the model's own
  int maxSymbolsPerFrame = 10;
  bool seamTimingRealignment = true;
  std::string language = "auto";

  bool operator==(const RecognizerConfig&) const = default;
};

// A completed fraction between 0 and 1; may be called from any thread.
using ProgressHandler = std::function<void(double fraction)>;

}  // namespace tessary::speechkit
