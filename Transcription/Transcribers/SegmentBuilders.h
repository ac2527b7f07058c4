// Turning recognised words or text into transcript segments, shared by the
// batch engines. Segment ids are "seg_" and a new lower-case UUID.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Domain/Identifiers.h"
#include "Core/Domain/Segment.h"
#include "Transcription/Transcribers/TranscriberValues.h"

namespace tessary {

// Groups time-ordered words into segments: a new segment after a gap of more
// than 0.5 s, or when a word would end more than 10 s after the segment's
// first start. Language tags ("<en-US>") are removed from each word; words
// left empty are dropped.
std::vector<Segment> segmentsFromWords(std::span<const TimedWord> words, const DocumentID& documentID);

// One segment from 0 to `duration` holding the trimmed, non-empty texts
// joined with spaces (possibly empty), without word timings.
std::vector<Segment> segmentsFromTexts(std::span<const std::string> texts, const DocumentID& documentID,
                                       double duration);

// Removes language tags with the blanks around them and trims the result.
std::string cleanTranscript(std::string_view text);

}  // namespace tessary
