// Which engine serves a language, and the locale code an engine is given.
// Pure functions: every input has an answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Core/Domain/Language.h"
#include "Transcription/Transcribers/TranscriberValues.h"

namespace tessary::SpeechRouting {

// The unified language of a code ("" and "auto" detect), else nemotron35.
// Only spaces and tabs are trimmed; "_" is no separator.
SpeechEngineChoice choiceForLanguageCode(std::string_view languageCode);

// The choice for the locale code of the hint's language.
SpeechEngineChoice choiceFor(const std::optional<LanguageHint>& hint);

// "auto" for no language; a known code's locale ("en" gives "en-US"); a
// two-piece code with its region in upper case ("pt-br" gives "pt-BR");
// otherwise "auto". The code is not trimmed.
std::string localeCode(const std::optional<Language>& language);

}  // namespace tessary::SpeechRouting
