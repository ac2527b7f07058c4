// The speech engines of the transcription module behind the pipeline's
// transcription port. Streams hand on only the final texts, one segment each.
// `LiveTranscriber` drives any engine (the system recogniser by default),
// `LiveNemotronTranscriber` the engines routed by language, and
// `LiveGemmaTranscriber` Gemma's audio input, which has no stream.
#pragma once

#include <memory>

#include "Pipelines/Ports/SpeechTranscribing.h"
#include "Transcription/Transcribers/Transcriber.h"

namespace tessary {

// The final partial results of `partials` as numbered segments of `documentID`.
SegmentStream finalSegments(PartialSegmentStream partials, const DocumentID& documentID);

class LiveTranscriber : public SpeechTranscribing {
 public:
  explicit LiveTranscriber(std::shared_ptr<Transcriber> engine) : engine_(std::move(engine)) {}

  const std::shared_ptr<Transcriber>& engine() const { return engine_; }

  std::vector<Segment> transcribeBatch(const PCMBuffer& buffer, const DocumentID& documentID,
                                       const std::optional<Language>& lang) override;
  SegmentStream transcribeStream(ChunkStream chunks, const DocumentID& documentID) override;

 private:
  std::shared_ptr<Transcriber> engine_;
};

// Over the routed engine; its stream lets the router choose the language.
class LiveNemotronTranscriber final : public LiveTranscriber {
 public:
  using LiveTranscriber::LiveTranscriber;
};

class LiveGemmaTranscriber final : public LiveTranscriber {
 public:
  using LiveTranscriber::LiveTranscriber;

  // Fails on the first read; the chunks are never read.
  SegmentStream transcribeStream(ChunkStream chunks, const DocumentID& documentID) override;
};

inline constexpr const char* kGemmaStreamingUnsupported =
    "Gemma audio streaming unsupported \u2014 use the built-in speech recogniser for live captions.";

}  // namespace tessary
