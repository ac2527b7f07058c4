// The contract every speech-to-text engine keeps.
//
// Batch: a whole 16 kHz mono buffer becomes segments in time order. An engine
// that runs a model refuses fewer than 1,600 samples (0.1 s) before touching
// it, with `TessaryError::invalidInput` and "No audio to transcribe (buffer
// too short)".
//
// Stream: returns at once a channel of partial segments fed by a task of its
// own; the consumer cancelling the channel cancels that task. The engine reads
// the chunks in order until they end, sends updates as its text changes
// (settled text with `isFinal`), and finishes the channel after its last text,
// or with its error (a cancellation as `TessaryError::cancelled()`). An engine
// that cannot stream finishes the channel at once with
// `TessaryError::unsupported`.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Core/Domain/Identifiers.h"
#include "Core/Domain/PCM.h"
#include "Core/Domain/Segment.h"
#include "Core/Runtime/Channel.h"
#include "Transcription/Transcribers/TranscriberValues.h"

namespace tessary {

using ChunkStream = std::shared_ptr<Channel<PCMChunk>>;
using PartialSegmentStream = std::shared_ptr<Channel<PartialSegment>>;

class Transcriber {
 public:
  virtual ~Transcriber() = default;

  virtual std::vector<Segment> transcribeBatch(const PCMBuffer& buffer, const DocumentID& documentID,
                                               const std::optional<LanguageHint>& lang) = 0;
  virtual PartialSegmentStream transcribeStream(ChunkStream chunks) = 0;
};

// Fewer samples than this are refused by every batch engine that runs a model.
inline constexpr std::size_t kMinimumBatchSamples = 1600;

// Throws the shared refusal when `buffer` is too short.
void refuseShortBuffer(const PCMBuffer& buffer);

}  // namespace tessary
