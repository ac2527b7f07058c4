#include "App/Memory/HashedNgramEmbedder.h"

#include <unicode/utf8.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "App/Memory/QuestionWords.h"
#include "Core/Text/Text.h"

namespace tessary::memory {
namespace {

// FNV-1a, 64 bit: stable across runs, builds and machines, so stored vectors
// stay comparable with tomorrow's queries.
std::uint64_t stableHash(std::string_view kind, std::string_view feature) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  const auto mix = [&h](std::string_view bytes) {
    for (unsigned char c : bytes) {
      h ^= c;
      h *= 0x100000001b3ULL;
    }
  };
  mix(kind);
  mix(feature);
  return h;
}

void add(std::vector<double>& sums, std::string_view kind, std::string_view feature, double weight) {
  sums[stableHash(kind, feature) % kClassicDimensions] += weight;
}

// Byte offsets of each code point of `s`, plus the end.
std::vector<std::size_t> codePointStarts(const std::string& s) {
  std::vector<std::size_t> starts;
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  const int32_t length = static_cast<int32_t>(s.size());
  int32_t i = 0;
  while (i < length) {
    starts.push_back(static_cast<std::size_t>(i));
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    (void)c;
  }
  starts.push_back(s.size());
  return starts;
}

}  // namespace

std::optional<std::vector<float>> hashedNgramEmbedding(std::string_view text) {
  if (text::isBlank(text)) return std::nullopt;
  const std::string normal = text::lowercased(text::normalizedNFC(text::trimmingWhitespaceAndNewlines(text)));
  std::vector<double> sums(kClassicDimensions, 0.0);
  for (const auto& word : questionTokens(normal)) {
    add(sums, "w:", word, 1.0);
    // Grams of the word with its edges marked, so prefixes and suffixes count.
    const std::string padded = " " + word + " ";
    const auto starts = codePointStarts(padded);
    const std::size_t count = starts.size() - 1;
    for (std::size_t n = 3; n <= 5; ++n)
      for (std::size_t i = 0; i + n <= count; ++i)
        add(sums, "g:", std::string_view(padded).substr(starts[i], starts[i + n] - starts[i]), 0.5);
  }
  double norm = 0;
  for (double v : sums) norm += v * v;
  if (norm <= 0) {
    // Punctuation or symbols only: still a vector, from the text itself.
    add(sums, "t:", normal, 1.0);
    norm = 1;
  }
  norm = std::sqrt(norm);
  std::vector<float> out(kClassicDimensions);
  for (std::size_t k = 0; k < kClassicDimensions; ++k) out[k] = static_cast<float>(sums[k] / norm);
  return out;
}

}  // namespace tessary::memory
