// How a prompt splits for the prefilled-prefix cache: the rendered system turn
// with the user lead-in (`head`), the first line of the user text (`lead`),
// the rest, and the key that separates entries by sampling and system text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "Inference/Engine/Requests.h"
#include "LiteRTRuntime/Binding/LiteRT.h"

namespace tessary::inference::prompt_prefix {

// A lead longer than this many characters is never cached.
inline constexpr std::size_t kMaxLeadCharacters = 64;
// A system prompt shorter than this many characters is never cached.
inline constexpr std::size_t kMinCachedSystemCharacters = 2000;
// The output limit of cached sessions and of structured requests.
inline constexpr std::int64_t kCachedOutputTokens = 4096;

// Above 0: that temperature with top-k 64, top-p 1.0, seed 0; else greedy.
litert::LiteRTSampling samplingFor(double temperature);

// The shortest decimal that reads back to the same value, with ".0" on whole
// numbers ("0.3", "0.0", "1.0").
std::string temperatureText(double temperature);

// temperature text + "|" + top-k + "|" + system text.
std::string key(const litert::LiteRTSampling& sampling, std::string_view system);

// The system turn followed by the user lead-in.
std::string head(std::string_view system);

// The user text up to and including its first line feed; empty without one.
std::string lead(std::string_view user);

// Whether a lead may be cached: 1 to 64 characters.
bool isCacheableLead(std::string_view lead);

// The lead without its last character, and that character.
std::string withoutLastCharacter(std::string_view text);
std::string lastCharacter(std::string_view text);

}  // namespace tessary::inference::prompt_prefix
