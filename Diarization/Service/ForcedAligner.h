// Word timings for a transcript line from its audio. A placeholder: it
// aligns nothing and always answers an empty list.
#pragma once

#include <vector>

#include "Core/Domain/PCM.h"
#include "Core/Domain/Segment.h"
#include "Transcription/Diarizer/DiarizationValues.h"

namespace tessary {

class ForcedAligner {
 public:
  std::vector<WordTime> wordTimes(const Segment& segment, const PCMBuffer& pcm) const {
    (void)segment;
    (void)pcm;
    return {};
  }
};

}  // namespace tessary
