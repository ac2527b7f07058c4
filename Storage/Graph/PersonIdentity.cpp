#include "Storage/Graph/PersonIdentity.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "Core/Text/Regex.h"
#include "Core/Text/Text.h"

namespace tessary::PersonIdentity {
namespace {

// "and", "or" and "plus" need white space on both sides, so "Andrew" and
// "Orlando" stay whole; the symbols split with or without it. Commas are
// handled apart: "Alice, Bob" alone is not a group.
constexpr std::string_view kGroupPattern = R"((?i)\s+(?:and|or|plus)\s+|\s*[&+/;]\s*)";

const text::Regex* groupPattern() {
  static const std::optional<text::Regex> compiled = []() -> std::optional<text::Regex> {
    try {
      return text::Regex(kGroupPattern);
    } catch (const text::RegexError&) {
      return std::nullopt;
    }
  }();
  return compiled ? &*compiled : nullptr;
}

bool isAlphanumeric(UChar32 c) {
  return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

std::set<std::string> tokensOfNormalForm(std::string_view normal) {
  std::set<std::string> result;
  const auto* bytes = reinterpret_cast<const uint8_t*>(normal.data());
  const auto length = static_cast<int32_t>(normal.size());
  int32_t runStart = -1;
  int32_t i = 0;
  while (i < length) {
    const int32_t at = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    const bool inWord = c >= 0 && isAlphanumeric(c);
    if (inWord && runStart < 0) runStart = at;
    if (!inWord && runStart >= 0) {
      result.emplace(
          normal.substr(static_cast<std::size_t>(runStart), static_cast<std::size_t>(at - runStart)));
      runStart = -1;
    }
  }
  if (runStart >= 0) result.emplace(normal.substr(static_cast<std::size_t>(runStart)));
  return result;
}

bool contains(const std::set<std::string>& outer, const std::set<std::string>& inner) {
  return std::ranges::includes(outer, inner);
}

void appendCommaParts(std::string_view piece, std::vector<std::string>& parts) {
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = piece.find(',', start);
    std::string part = text::trimmingWhitespaceAndNewlines(piece.substr(start, comma - start));
    if (!part.empty()) parts.push_back(std::move(part));
    if (comma == std::string_view::npos) return;
    start = comma + 1;
  }
}

}  // namespace

std::string normalize(std::string_view name, std::string_view localeID) {
  return foldedForComparison(text::trimmingWhitespace(name), localeID);
}

std::set<std::string> tokens(std::string_view name, std::string_view localeID) {
  return tokensOfNormalForm(normalize(name, localeID));
}

std::vector<std::string> surfaces(std::string_view label, const std::vector<std::string>& aliases) {
  std::vector<std::string> result;
  const auto keep = [&](std::string_view entry) {
    if (!text::trimmingWhitespace(entry).empty()) result.emplace_back(entry);
  };
  keep(label);
  for (const std::string& alias : aliases) keep(alias);
  return result;
}

std::vector<std::string> splitGroup(std::string_view name) {
  std::string whole = text::trimmingWhitespaceAndNewlines(name);
  if (whole.empty()) return {};
  const text::Regex* pattern = groupPattern();
  if (!pattern) return {whole};
  const std::vector<text::RegexMatch> matches = pattern->allMatches(whole);
  if (matches.empty()) return {whole};

  std::vector<std::string> parts;
  const std::string_view trimmed = whole;
  std::size_t pieceStart = 0;
  for (const text::RegexMatch& match : matches) {
    appendCommaParts(trimmed.substr(pieceStart, match.whole().begin - pieceStart), parts);
    pieceStart = match.whole().end;
  }
  appendCommaParts(trimmed.substr(pieceStart), parts);
  if (parts.empty()) return {whole};
  return parts;
}

bool isGroup(std::string_view name) {
  return splitGroup(name).size() > 1;
}

bool couldBeSamePerson(std::string_view name, const std::vector<std::string>& surfaces,
                       std::string_view localeID) {
  if (isGroup(name)) return false;
  const std::set<std::string> nameTokens = tokens(name, localeID);
  if (nameTokens.empty()) return false;

  std::vector<std::set<std::string>> surfaceTokens;
  for (const std::string& surface : surfaces) {
    if (isGroup(surface)) continue;
    std::set<std::string> words = tokens(surface, localeID);
    if (!words.empty()) surfaceTokens.push_back(std::move(words));
  }
  if (surfaceTokens.empty()) return false;

  // "Sarah" may be "Sarah Chen".
  if (std::ranges::any_of(surfaceTokens, [&](const auto& words) { return contains(words, nameTokens); })) {
    return true;
  }
  // A full name that does not hold the given one rules the person out.
  if (std::ranges::any_of(surfaceTokens, [](const auto& words) { return words.size() >= 2; })) return false;
  // Only one-word surfaces: "Sarah Chen" may be a person known only as "Sarah".
  return std::ranges::any_of(surfaceTokens,
                             [&](const auto& words) { return nameTokens.contains(*words.begin()); });
}

bool refersTo(std::string_view name, const std::vector<std::string>& surfaces, std::string_view localeID) {
  const std::string key = normalize(name, localeID);
  if (key.empty()) return false;
  if (std::ranges::any_of(surfaces,
                          [&](const std::string& surface) { return normalize(surface, localeID) == key; })) {
    return true;
  }
  const std::set<std::string> nameTokens = tokensOfNormalForm(key);
  if (nameTokens.empty()) return false;
  std::set<std::string> pooled;
  for (const std::string& surface : surfaces) pooled.merge(tokens(surface, localeID));
  if (pooled.empty()) return false;
  return contains(pooled, nameTokens) || contains(nameTokens, pooled);
}

}  // namespace tessary::PersonIdentity
