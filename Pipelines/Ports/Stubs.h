// Placeholders for the ports, for hosts that have not bound a real
// implementation yet. Each either does nothing and returns an empty result or
// fails with `TessaryError::notImplemented` naming the operation and what it
// has to be bound to. They hold no state.
#pragma once

#include "Pipelines/Ports/AudioCapturing.h"
#include "Pipelines/Ports/AudioDecoding.h"
#include "Pipelines/Ports/DocumentStore.h"
#include "Pipelines/Ports/MemoryService.h"
#include "Pipelines/Ports/SpeechTranscribing.h"
#include "Pipelines/Ports/TextGenerating.h"

namespace tessary {

class StubAudioCapturing final : public AudioCapturing {
 public:
  PCMBuffer captureUtterance() override;
  ChunkStream stream() override;  // already finished
  void stop() noexcept override {}
};

class StubAudioDecoding final : public AudioDecoding {
 public:
  PCMBuffer decodeFile(const std::filesystem::path& url) override;
};

class StubSpeechTranscribing final : public SpeechTranscribing {
 public:
  std::vector<Segment> transcribeBatch(const PCMBuffer& buffer, const DocumentID& documentID,
                                       const std::optional<Language>& lang) override;
  SegmentStream transcribeStream(ChunkStream chunks, const DocumentID& documentID) override;  // finished
};

class StubTextGenerating final : public TextGenerating {
 public:
  TextPieces generate(const std::string& prompt) const override;  // finished, no pieces
};

// `create`, `appendSegments` and `recordOutput` succeed doing nothing,
// `segments` is empty; everything else is the port's default.
class StubDocumentStore final : public DocumentStore {
 public:
  using DocumentStore::recordOutput;

  void create(const Document&) override {}
  void appendSegments(const std::vector<Segment>&) override {}
  std::vector<Segment> segments(const DocumentID&) override { return {}; }
  void recordOutput(const Output&) override {}
};

class StubMemoryService final : public MemoryService {
 public:
  void extract(const DocumentID& documentID) override;
  TextPieces chat(const std::string& question, const Scope& scope) override;  // finished
};

}  // namespace tessary
