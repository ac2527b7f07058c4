// The asynchronous sequences that cross the pipeline ports: audio chunks,
// transcript segments and generated text pieces. Each is a Core channel: the
// producer finishes it with an end or an error, and a consumer that stops
// listening cancels it.
#pragma once

#include <exception>
#include <memory>
#include <string>

#include "Core/Domain/PCM.h"
#include "Core/Domain/Segment.h"
#include "Core/Runtime/Channel.h"
#include "Modes/Clinical/TextGenerating.h"

namespace tessary {

using ChunkStream = std::shared_ptr<Channel<PCMChunk>>;
using SegmentStream = std::shared_ptr<Channel<Segment>>;

// A sequence that has already ended, with no values.
template <class T>
std::shared_ptr<Channel<T>> finishedChannel() {
  auto channel = Channel<T>::make();
  channel->finish();
  return channel;
}

// A sequence that has already ended with `error`.
template <class T>
std::shared_ptr<Channel<T>> failedChannel(std::exception_ptr error) {
  auto channel = Channel<T>::make();
  channel->finish(std::move(error));
  return channel;
}

// Reads a text stream to its end and concatenates the pieces in order;
// rethrows the stream's error.
std::string concatenatedPieces(const TextPieces& pieces);

}  // namespace tessary
