#include "Gemma4/Catalogue/Gemma4Model.h"

#include <unistd.h>

#include <algorithm>
#include <array>

namespace tessary::gemma4::catalogue {
namespace {

enum class Quantization { bits4, bits6, bits8, bf16 };

struct Entry {
  Gemma4Model model;
  std::string id;
  Gemma4ModelFamily family;
  Quantization quantization;
  float sizeGB;
  int ramGB;  // ceil(size × 1.3)
};

struct FamilyEntry {
  std::string_view rawValue;
  std::string_view displayPrefix;
  std::string_view parameterCount;
  std::string_view effectiveParameters;
  bool isMoE;
  std::int64_t capabilities;
};

using M = Gemma4Model;
using F = Gemma4ModelFamily;
using Q = Quantization;

const std::array<Entry, 20>& entries() {
  static const std::array<Entry, 20> table{{
      {M::e2b4bit, "mlx-community/gemma-4-e2b-it-4bit", F::e2b, Q::bits4, 3.6f, 5},
      {M::e2b8bit, "mlx-community/gemma-4-e2b-it-8bit", F::e2b, Q::bits8, 5.2f, 7},
      {M::e2b6bit, "mlx-community/gemma-4-e2b-it-6bit", F::e2b, Q::bits6, 4.2f, 6},
      {M::e2bBf16, "mlx-community/gemma-4-e2b-it-bf16", F::e2b, Q::bf16, 10.0f, 13},
      {M::e4b4bit, "mlx-community/gemma-4-e4b-it-4bit", F::e4b, Q::bits4, 5.0f, 7},
      {M::e4b8bit, "mlx-community/gemma-4-e4b-it-8bit", F::e4b, Q::bits8, 8.0f, 11},
      {M::e4b6bit, "mlx-community/gemma-4-e4b-it-6bit", F::e4b, Q::bits6, 6.5f, 9},
      {M::e4bBf16, "mlx-community/gemma-4-e4b-it-bf16", F::e4b, Q::bf16, 19.0f, 25},
      {M::b31b4bit, "mlx-community/gemma-4-31b-it-4bit", F::b31b, Q::bits4, 17.0f, 23},
      {M::b31b8bit, "mlx-community/gemma-4-31b-it-8bit", F::b31b, Q::bits8, 33.0f, 43},
      {M::b31b6bit, "mlx-community/gemma-4-31b-it-6bit", F::b31b, Q::bits6, 25.0f, 33},
      {M::b31bBf16, "mlx-community/gemma-4-31b-it-bf16", F::b31b, Q::bf16, 63.0f, 82},
      {M::a4b4bit, "mlx-community/gemma-4-26b-a4b-it-4bit", F::a4b, Q::bits4, 14.0f, 19},
      {M::a4b8bit, "mlx-community/gemma-4-26b-a4b-it-8bit", F::a4b, Q::bits8, 27.0f, 36},
      {M::a4b6bit, "mlx-community/gemma-4-26b-a4b-it-6bit", F::a4b, Q::bits6, 21.0f, 28},
      {M::a4bBf16, "mlx-community/gemma-4-26b-a4b-it-bf16", F::a4b, Q::bf16, 52.0f, 68},
      {M::b12b4bit, "mlx-community/gemma-4-12B-it-4bit", F::b12b, Q::bits4, 6.8f, 9},
      {M::b12b6bit, "mlx-community/gemma-4-12B-it-6bit", F::b12b, Q::bits6, 9.5f, 13},
      {M::b12b8bit, "mlx-community/gemma-4-12B-it-8bit", F::b12b, Q::bits8, 12.7f, 17},
      {M::b12bBf16, "mlx-community/gemma-4-12B-it-bf16", F::b12b, Q::bf16, 24.0f, 32},
  }};
  return table;
}

const FamilyEntry& familyEntry(F family) {
  static const std::array<FamilyEntry, 5> table{{
      {"e2b", "Gemma 4 E2B (", "5.1B", "2.3B", false, Gemma4ModelCapabilities::anyToAny},
      {"e4b", "Gemma 4 E4B (", "9.6B", "4.5B", false, Gemma4ModelCapabilities::anyToAny},
      {"b31b", "Gemma 4 31B (", "31.3B", "31.3B", false, Gemma4ModelCapabilities::imageTextToText},
      {"a4b", "Gemma 4 26B-A4B (", "25.8B", "3.8B", true, Gemma4ModelCapabilities::imageTextToText},
      {"b12b", "Gemma 4 12B Unified (", "12.0B", "12.0B", false, Gemma4ModelCapabilities::anyToAny},
  }};
  return table[static_cast<std::size_t>(family)];
}

const Entry& entry(Gemma4Model model) { return entries()[static_cast<std::size_t>(model)]; }

}  // namespace

std::span<const Gemma4Model> allModels() {
  static const auto models = [] {
    std::array<Gemma4Model, 20> list{};
    for (std::size_t i = 0; i < list.size(); ++i) list[i] = entries()[i].model;
    return list;
  }();
  return models;
}

const std::string& rawValue(Gemma4Model model) { return entry(model).id; }

std::optional<Gemma4Model> modelFromRawValue(std::string_view id) {
  for (const auto& e : entries())
    if (e.id == id) return e.model;
  return std::nullopt;
}

Gemma4ModelFamily family(Gemma4Model model) { return entry(model).family; }

std::string_view familyRawValue(Gemma4ModelFamily family) { return familyEntry(family).rawValue; }

std::optional<Gemma4ModelFamily> familyFromRawValue(std::string_view text) {
  for (auto f : {F::e2b, F::e4b, F::b31b, F::a4b, F::b12b})
    if (familyEntry(f).rawValue == text) return f;
  return std::nullopt;
}

std::string displayName(Gemma4Model model) {
  static constexpr std::array<std::string_view, 4> suffixes{"4-bit", "6-bit", "8-bit", "BF16"};
  const auto& e = entry(model);
  return std::string(familyEntry(e.family).displayPrefix) +
         std::string(suffixes[static_cast<std::size_t>(e.quantization)]) + ")";
}

float estimatedSizeGB(Gemma4Model model) { return entry(model).sizeGB; }
int recommendedRAMGB(Gemma4Model model) { return entry(model).ramGB; }
std::string_view parameterCount(Gemma4Model model) { return familyEntry(family(model)).parameterCount; }
std::string_view effectiveParameters(Gemma4Model model) { return familyEntry(family(model)).effectiveParameters; }
bool isMoE(Gemma4Model model) { return familyEntry(family(model)).isMoE; }

Gemma4ModelCapabilities capabilities(Gemma4Model model) {
  return Gemma4ModelCapabilities{familyEntry(family(model)).capabilities};
}

bool supportsAudio(Gemma4Model model) { return capabilities(model).contains(Gemma4ModelCapabilities::audio); }

std::string_view quantization(Gemma4Model model) {
  static constexpr std::array<std::string_view, 4> texts{"4-bit", "6-bit", "8-bit", "bf16"};
  return texts[static_cast<std::size_t>(entry(model).quantization)];
}

std::vector<Gemma4Model> recommended(int ramGB) {
  std::vector<Gemma4Model> kept;
  for (const auto& e : entries())
    if (e.ramGB <= ramGB) kept.push_back(e.model);
  std::stable_sort(kept.begin(), kept.end(),
                   [](Gemma4Model a, Gemma4Model b) { return estimatedSizeGB(a) < estimatedSizeGB(b); });
  return kept;
}

std::int64_t ramGBFromBytes(std::uint64_t bytes) { return static_cast<std::int64_t>(bytes >> 30); }

std::int64_t systemRAMGB() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return ramGBFromBytes(static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize));
}

}  // namespace tessary::gemma4::catalogue
