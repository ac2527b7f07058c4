// The twenty Gemma 4 model repositories the standalone tools can load, find
// on disk and download, with their fixed attributes and the memory rule that
// recommends the ones a machine can hold.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessary::gemma4 {

// Declaration order is the catalogue order.
enum class Gemma4Model {
  e2b4bit, e2b8bit, e2b6bit, e2bBf16,
  e4b4bit, e4b8bit, e4b6bit, e4bBf16,
  b31b4bit, b31b8bit, b31b6bit, b31bBf16,
  a4b4bit, a4b8bit, a4b6bit, a4bBf16,
  b12b4bit, b12b6bit, b12b8bit, b12bBf16,
};

enum class Gemma4ModelFamily { e2b, e4b, b31b, a4b, b12b };

// Option set over the input kinds a model accepts.
struct Gemma4ModelCapabilities {
  std::int64_t rawValue = 0;

  static constexpr std::int64_t text = 1;
  static constexpr std::int64_t image = 2;
  static constexpr std::int64_t audio = 4;
  static constexpr std::int64_t video = 8;
  static constexpr std::int64_t vision = image | video;
  static constexpr std::int64_t anyToAny = text | image | audio | video;
  static constexpr std::int64_t imageTextToText = text | image | video;

  bool contains(std::int64_t members) const { return (rawValue & members) == members; }
  bool operator==(const Gemma4ModelCapabilities&) const = default;
};

namespace catalogue {

// The twenty models in declaration order.
std::span<const Gemma4Model> allModels();

// The hub repository id; `modelFromRawValue` matches it exactly (case-sensitive).
const std::string& rawValue(Gemma4Model model);
std::optional<Gemma4Model> modelFromRawValue(std::string_view id);

Gemma4ModelFamily family(Gemma4Model model);
std::string_view familyRawValue(Gemma4ModelFamily family);
std::optional<Gemma4ModelFamily> familyFromRawValue(std::string_view text);

std::string displayName(Gemma4Model model);
float estimatedSizeGB(Gemma4Model model);
int recommendedRAMGB(Gemma4Model model);
std::string_view parameterCount(Gemma4Model model);
std::string_view effectiveParameters(Gemma4Model model);
bool isMoE(Gemma4Model model);
Gemma4ModelCapabilities capabilities(Gemma4Model model);
bool supportsAudio(Gemma4Model model);
std::string_view quantization(Gemma4Model model);

// The models whose recommended memory fits `ramGB`, smallest on disk first.
std::vector<Gemma4Model> recommended(int ramGB);

// Whole gibibytes of physical memory (bytes >> 30).
std::int64_t ramGBFromBytes(std::uint64_t bytes);
std::int64_t systemRAMGB();

}  // namespace catalogue
}  // namespace tessary::gemma4
