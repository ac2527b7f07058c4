// The live recogniser that rolling dictation feeds: fast, streaming, and
// allowed to change its mind about earlier words.
#pragma once

#include <span>
#include <vector>

#include "Transcription/Rolling/RollingWord.h"

namespace tessary {

class RollingLiveRecognizer {
 public:
  virtual ~RollingLiveRecognizer() = default;

  // Feeds the next 16 kHz mono samples of the stream and returns every live
  // word recognised since the stream began (`offline` false, seconds from the
  // start of the stream). May throw.
  virtual std::vector<RollingWord> append(std::span<const float> samples) = 0;

  // Ends the stream, flushes what is buffered and returns the final list. May throw.
  virtual std::vector<RollingWord> finish() = 0;
};

}  // namespace tessary
