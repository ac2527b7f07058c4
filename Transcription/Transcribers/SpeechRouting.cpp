#include "Transcription/Transcribers/SpeechRouting.h"

#include <array>
#include <utility>
#include <vector>

#include "Core/Text/Text.h"

namespace tessary::SpeechRouting {

namespace {

// The pieces of `code` between hyphens, empty pieces dropped.
std::vector<std::string> hyphenPieces(std::string_view code) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= code.size()) {
    const std::size_t end = std::min(code.find('-', start), code.size());
    if (end > start) pieces.emplace_back(code.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kLocaleTable = {{
    {"hi", "hi-IN"},    {"hi-in", "hi-IN"}, {"en", "en-US"},    {"en-us", "en-US"}, {"en-gb", "en-GB"},
    {"es", "es-ES"},    {"es-es", "es-ES"}, {"fr", "fr-FR"},    {"fr-fr", "fr-FR"}, {"de", "de-DE"},
    {"de-de", "de-DE"}, {"it", "it-IT"},    {"it-it", "it-IT"}, {"pt", "pt-PT"},    {"pt-pt", "pt-PT"},
    {"zh", "zh-CN"},    {"zh-cn", "zh-CN"}, {"ja", "ja-JP"},    {"ja-jp", "ja-JP"},
}};

}  // namespace

SpeechEngineChoice choiceForLanguageCode(std::string_view languageCode) {
  const std::string code = text::lowercased(text::trimmingWhitespace(languageCode));
  if (code.empty() || code == "auto") return SpeechEngineChoice::unified(UnifiedLanguage::auto_);
  const auto pieces = hyphenPieces(code);
  const std::string primary = pieces.empty() ? code : pieces.front();
  if (const auto language = fromRawValue<UnifiedLanguage>(primary);
      language && *language != UnifiedLanguage::auto_) {
    return SpeechEngineChoice::unified(*language);
  }
  return SpeechEngineChoice::nemotron35();
}

SpeechEngineChoice choiceFor(const std::optional<LanguageHint>& hint) {
  return choiceForLanguageCode(localeCode(hint ? hint->language : std::nullopt));
}

std::string localeCode(const std::optional<Language>& language) {
  if (!language) return "auto";
  const std::string code = text::lowercased(language->rawValue());
  if (code.empty()) return "auto";
  for (const auto& [known, locale] : kLocaleTable) {
    if (code == known) return std::string(locale);
  }
  const auto pieces = hyphenPieces(code);
  if (pieces.size() == 2) return pieces[0] + "-" + text::uppercased(pieces[1]);
  return "auto";
}

}  // namespace tessary::SpeechRouting
