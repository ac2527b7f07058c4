// Labelling transcript lines with the speaker who talks during them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Core/Domain/Segment.h"
#include "Transcription/Diarizer/DiarizationValues.h"

namespace tessary {

// The label with the most overlap with [start, end) (summed per label; of
// equal totals the label met first in the turn list wins); when no turn
// overlaps, the label of the turn whose middle is nearest to the span's
// middle (the earlier turn on a tie); none without turns.
std::optional<std::string> dominantSpeaker(const std::vector<SpeakerTurn>& turns, double start, double end);

// A segment with timed words cut at speaker changes: each word takes the
// dominant speaker of its own span, a lone word between two words of one
// speaker takes theirs, and each run of equal labels becomes a new segment
// with a fresh id, the segment's document, index and source, the run's words
// and their texts joined by spaces.
std::vector<Segment> splitByWords(const Segment& segment, const std::vector<Word>& words,
                                  const std::vector<SpeakerTurn>& turns);

// Every segment labelled with its speaker, in input order; segments with
// words may become several. Without turns the input comes back unchanged.
std::vector<Segment> assignSpeakers(const std::vector<Segment>& segments,
                                    const std::vector<SpeakerTurn>& turns);

// The number of distinct speaker labels (an empty label counts; no label does not).
int speakerCount(const std::vector<Segment>& segments);

}  // namespace tessary
