// Tiny Gemma 4 text models written by the tests themselves: a byte-level
// tokenizer with the Gemma turn tokens, seeded random float weights, and the
// hub-cache snapshot layout with a pin naming the files' exact sizes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "Inference/Hub/PinnedHubModel.h"

namespace tessary::inference::testmodels {

struct TinyModelShape {
  std::uint64_t seed = 1;
  std::int64_t vocabulary = 272;
  std::int64_t slidingWindow = 64;
  std::string modelType = "gemma4_text";
};

// Token ids of the tiny tokenizer.
inline constexpr std::int64_t kTinyEos = 1;
inline constexpr std::int64_t kTinyEndOfTurn = 260;
inline constexpr std::int64_t kTinyFirstByte = 3;  // "<0x00>"; byte b is kTinyFirstByte + b

// Tiny models gain nothing from several compute threads, and on a loaded
// machine the threads' spinning makes them very slow.
void useOneComputeThread();

// Writes config, generation config, tokenizer and weights into `folder`.
void writeTinyGemma(const std::filesystem::path& folder, const TinyModelShape& shape);

// A pin of every file in `folder` at its present size.
PinnedHubModel pinOfFolder(const std::filesystem::path& folder, std::string repo, std::string revision);

// Copies the files of `folder` into the pin's snapshot folder under `hubCacheRoot`.
void placeInHubCache(const std::filesystem::path& folder, const PinnedHubModel& pin,
                     const std::filesystem::path& hubCacheRoot);

}  // namespace tessary::inference::testmodels
