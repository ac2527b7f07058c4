// The system speech engine: the system recogniser fed from a buffer request.
// It needs no model files of its own; it asks for permission when undecided
// and prefers on-device recognition. Nothing is kept between calls.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "Transcription/Toolkit/SpeechToolkit.h"
#include "Transcription/Transcribers/Transcriber.h"

namespace tessary {

class SpeechAnalyzerTranscriber final : public Transcriber {
 public:
  explicit SpeechAnalyzerTranscriber(
      std::shared_ptr<speechkit::SpeechToolkit> toolkit = speechkit::SpeechToolkit::shared());

  // One segment over the whole buffer, without word timings.
  std::vector<Segment> transcribeBatch(const PCMBuffer& buffer, const DocumentID& documentID,
                                       const std::optional<LanguageHint>& lang) override;
  // In the user's locale; elements carry the recogniser's text unchanged and
  // no times; the stream ends with the first final result or an error.
  PartialSegmentStream transcribeStream(ChunkStream chunks) override;

  // Returns when recognition is authorised, asking once while undecided.
  void ensureAuthorized();
  // The text of a request whose audio has ended: the longest text seen,
  // returned at the final result, or at an error when some text was heard.
  std::string recognize(std::shared_ptr<speechkit::SpeechAudioBufferRequest> request,
                        speechkit::SystemSpeechRecognizer& recognizer);
  // A supported locale matching the code exactly (ignoring case and "_"),
  // else one of its language, else a locale made from the code; the user's
  // locale for no code.
  speechkit::SpeechLocale locale(const std::optional<Language>& language);

  static PCMBuffer makeBuffer(std::span<const float> samples);

 private:
  std::shared_ptr<speechkit::SpeechToolkit> toolkit_;
};

}  // namespace tessary
