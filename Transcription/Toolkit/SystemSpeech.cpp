#include "Transcription/Toolkit/SystemSpeech.h"

#include "Core/Text/Text.h"

namespace tessary::speechkit {

SpeechLocale SpeechLocale::fromIdentifier(std::string identifier) {
  const std::size_t cut = identifier.find_first_of("-_");
  std::string language = text::lowercased(identifier.substr(0, cut));
  return {std::move(identifier), std::move(language)};
}

}  // namespace tessary::speechkit
