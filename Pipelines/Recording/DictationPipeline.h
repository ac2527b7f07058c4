// Records one utterance, transcribes it in one piece, applies the user's
// vocabulary and has a text engine clean the text up. Keeps nothing between
// runs.
#pragma once

#include <memory>
#include <string>

#include "Modes/Vocabulary/Vocabulary.h"
#include "Pipelines/Ports/AudioCapturing.h"
#include "Pipelines/Ports/SpeechTranscribing.h"
#include "Pipelines/Ports/TextGenerating.h"

namespace tessary {

class DictationPipeline {
 public:
  DictationPipeline(std::shared_ptr<AudioCapturing> capture, std::shared_ptr<SpeechTranscribing> transcriber,
                    std::shared_ptr<const TextGenerating> textEngine);

  // The cleaned text, or the raw text when the engine gives none back; the
  // empty text when nothing was heard (the engine is then not asked). Any
  // failure of capture, transcription or generation is passed on, with no
  // partial text.
  std::string run(const VocabularySnapshot& vocabulary) const;

 private:
  std::shared_ptr<AudioCapturing> capture_;
  std::shared_ptr<SpeechTranscribing> transcriber_;
  std::shared_ptr<const TextGenerating> textEngine_;
};

}  // namespace tessary
