// The toolkit's recogniser kinds on PocketSphinx sessions. Each recogniser
// owns one decoder loaded from its model folder.
#pragma once

#include <memory>

#include "Transcription/Toolkit/PauseFinding.h"
#include "Transcription/Toolkit/Recognizers.h"

namespace tessary::speechkit {

std::unique_ptr<StreamingRecognizer> makePocketSphinxStreamingRecognizer(PauseSettings pauses);
std::unique_ptr<OfflineRecognizer> makePocketSphinxOfflineRecognizer(PauseSettings pauses);
std::unique_ptr<MultilingualStreamingRecognizer> makePocketSphinxMultilingualRecognizer(PauseSettings pauses);

}  // namespace tessary::speechkit
