// Whether a transcript segment mentions a person known by some names: the
// speaker label is one of them, or the text holds every word of one. Generic
// diarization labels ("Speaker 2") name nobody.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Domain/Segment.h"

namespace tessary::memory {

// Folded for case and diacritics in the user's locale, split at every
// character that is not a letter, mark or digit, empty pieces dropped.
std::vector<std::string> foldedTokens(std::string_view text);

bool segmentMentions(const std::vector<std::string>& names, const Segment& segment);

// The first mentioning segment by ascending idx (ties in input order).
std::optional<SegmentID> firstMention(const std::vector<std::string>& names, const std::vector<Segment>& segments);

}  // namespace tessary::memory
