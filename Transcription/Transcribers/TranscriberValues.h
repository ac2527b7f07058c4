// The plain values that cross the transcriber interface, and the languages
// and engine choices of speech routing.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Domain/Language.h"
#include "Core/Json/RawValue.h"

namespace tessary {

// One update of a streamed transcription.
struct PartialSegment {
  std::string text;
  bool isFinal = false;  // false: a later update replaces it
  std::optional<double> tsStart;
  std::optional<double> tsEnd;

  bool operator==(const PartialSegment&) const = default;
};

// The language a caller expects; no language means no hint.
struct LanguageHint {
  std::optional<Language> language;

  bool operator==(const LanguageHint&) const = default;
};

// A recognised word with its times in seconds.
struct TimedWord {
  std::string text;
  double start = 0;
  double end = 0;

  bool operator==(const TimedWord&) const = default;
};

// The languages of the unified model; `auto_` asks it to detect the language.
enum class UnifiedLanguage {
  auto_,
  bg,
  cs,
  da,
  de,
  el,
  en,
  es,
  et,
  fi,
  fr,
  hr,
  hu,
  it,
  lt,
  lv,
  mt,
  nl,
  pl,
  pt,
  ro,
  ru,
  sk,
  sl,
  sv,
  uk
};

constexpr RawValueTable<UnifiedLanguage, 26> rawValueTable(UnifiedLanguage) {
  using L = UnifiedLanguage;
  return {"UnifiedLanguage",
          {{{L::auto_, "auto"}, {L::bg, "bg"}, {L::cs, "cs"}, {L::da, "da"}, {L::de, "de"}, {L::el, "el"},
            {L::en, "en"},      {L::es, "es"}, {L::et, "et"}, {L::fi, "fi"}, {L::fr, "fr"}, {L::hr, "hr"},
            {L::hu, "hu"},      {L::it, "it"}, {L::lt, "lt"}, {L::lv, "lv"}, {L::mt, "mt"}, {L::nl, "nl"},
            {L::pl, "pl"},      {L::pt, "pt"}, {L::ro, "ro"}, {L::ru, "ru"}, {L::sk, "sk"}, {L::sl, "sl"},
            {L::sv, "sv"},      {L::uk, "uk"}}},
          true};
}

// Which engine serves a language: the unified model in one of its languages,
// or the streaming Nemotron 3.5 model.
class SpeechEngineChoice {
 public:
  enum class Kind { unified, nemotron35 };

  static SpeechEngineChoice unified(UnifiedLanguage language) { return {Kind::unified, language}; }
  static SpeechEngineChoice nemotron35() { return {Kind::nemotron35, UnifiedLanguage::auto_}; }

  Kind kind() const { return kind_; }
  // The unified language; none for nemotron35.
  std::optional<UnifiedLanguage> unifiedLanguage() const {
    if (kind_ == Kind::unified) return language_;
    return std::nullopt;
  }

  bool operator==(const SpeechEngineChoice&) const = default;

 private:
  SpeechEngineChoice(Kind kind, UnifiedLanguage language) : kind_(kind), language_(language) {}
  Kind kind_;
  UnifiedLanguage language_;
};

}  // namespace tessary
