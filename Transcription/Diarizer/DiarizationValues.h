// The plain values of speaker separation: who speaks when, a voice's
// embedding with the model identity it was made under, and a timed word.
#pragma once

#include <string>
#include <vector>

namespace tessary {

// One stretch of one speaker's talk, in seconds from the buffer's first sample.
struct SpeakerTurn {
  std::string speaker;  // display label, "Speaker 1" …
  double start = 0;
  double end = 0;

  bool operator==(const SpeakerTurn&) const = default;
};

// A voice embedding. Embeddings of different identities live in different
// spaces and are never compared.
struct Voiceprint {
  std::vector<float> vector;
  std::string identity;

  bool operator==(const Voiceprint&) const = default;
};

struct WordTime {
  std::string word;
  double start = 0;
  double end = 0;

  bool operator==(const WordTime&) const = default;
};

}  // namespace tessary
