// Cutting a document's transcript into chunks of roughly 80 to 500 estimated
// tokens that keep one speaker's lines together, and the source hash that
// tells whether a document's stored rows are still current.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Domain/Segment.h"

namespace tessary::memory::chunking {

inline constexpr std::size_t kMaxTokens = 500;
inline constexpr std::size_t kTargetTokens = 400;
inline constexpr std::size_t kMinTokens = 80;
inline constexpr std::size_t kTailTokens = 75;
inline constexpr std::size_t kSliceCharacters = 1600;
inline constexpr std::int64_t kSchemaVersion = 1;

struct Unit {
  std::string segmentID;
  std::optional<std::string> speaker;
  std::optional<double> tsStart;
  std::optional<double> tsEnd;
  std::string text;
};

struct Draft {
  std::vector<std::string> segmentIDs;
  std::vector<std::string> speakers;
  std::string text;
  std::optional<double> tsStart;
  std::optional<double> tsEnd;

  bool operator==(const Draft&) const = default;
};

// max(words × 1.35, characters ÷ 4).
std::size_t estimateTokens(std::string_view text);
std::vector<Draft> pack(const std::vector<Unit>& units);
// Pieces of about 400 tokens, cut at sentence ends (then words, then
// 1600-character slices); the text itself when nothing can be cut.
std::vector<std::string> splitOversized(std::string_view text);
// The last words of a text, about 75 tokens.
std::string tail(std::string_view text);
// 64 lower-case hex digits of SHA-256 over the schema version, title, summary
// and every segment's id, idx, speaker and text.
std::string sourceHash(std::string_view title, const std::optional<std::string>& summary,
                       const std::vector<Segment>& segments);
// By idx, then start time (absent = 0), stable.
void orderForChunking(std::vector<Segment>& segments);

}  // namespace tessary::memory::chunking
