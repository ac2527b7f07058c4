// The system speech recogniser on PocketSphinx. There is no permission to
// ask for on Linux, so recognition is always authorised; the supported
// locales are those of the installed models ("en-us" gives "en_US"). Partial
// results carry the sentences settled so far, so each is a prefix of the
// final text.
#pragma once

#include <memory>

#include "Transcription/Toolkit/PauseFinding.h"
#include "Transcription/Toolkit/PocketSphinxModels.h"
#include "Transcription/Toolkit/SystemSpeech.h"

namespace tessary::speechkit {

std::unique_ptr<SystemSpeech> makePocketSphinxSystemSpeech(std::shared_ptr<const PocketSphinxModels> models,
                                                           PauseSettings pauses);

// The user's locale from LC_ALL, LC_MESSAGES or LANG ("de_AT.UTF-8" gives
// "de_AT"); "en_US" when none is set or it is "C" or "POSIX".
SpeechLocale localeFromEnvironment();

}  // namespace tessary::speechkit
