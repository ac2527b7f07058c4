// The building blocks of the meeting-so-far transcript: cutting a channel
// into completed windows and a provisional tail, removing the words a window
// repeats from the one before (windows overlap), placing a window's
// utterances on the recording's clock, and merging the two channels into
// labelled lines. Pure functions.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/LiveMeeting/Stores/LiveTranscript.h"
#include "Core/Domain/PCM.h"

namespace tessary::live {

namespace AssistWindows {

struct Range {
  std::int64_t start = 0;
  std::int64_t end = 0;
  bool operator==(const Range&) const = default;
};

struct Plan {
  std::vector<Range> completed;
  std::optional<Range> tail;
  std::int64_t mark = 0;
  bool operator==(const Plan&) const = default;
};

Plan plan(std::int64_t recorded, std::int64_t incorporated, std::int64_t window, std::int64_t overlap,
          std::int64_t minimumTail);

}  // namespace AssistWindows

// Lower-cased, with only letters and numbers kept.
std::string normalizedWord(const std::string& word);
// `text` without the words at its start that repeat the end of `previous`
// (compared on the last 4,000 characters of `previous`, at most `maxWords`).
std::string trimOverlap(const std::string& text, const std::string& previous, std::size_t maxWords);
// The texts of the last 64 committed utterances, joined with spaces.
std::string previousText(const std::vector<LiveTranscript::Utterance>& committed);
std::vector<LiveTranscript::Utterance> placeUtterances(const std::vector<LiveTranscript::Utterance>& utterances,
                                                       const std::string& previousText, double offsetSeconds);

struct InterleavedLine {
  ChunkSource channel;
  double start = 0;
  std::string text;
  bool operator==(const InterleavedLine&) const = default;
};
std::vector<InterleavedLine> interleaveChannels(const std::vector<ChunkSource>& order,
                                                const std::map<std::string, LiveTranscript::Channel>& channels);
std::string renderTranscript(const std::vector<InterleavedLine>& items,
                             const std::map<ChunkSource, std::string>& labels);

}  // namespace tessary::live
