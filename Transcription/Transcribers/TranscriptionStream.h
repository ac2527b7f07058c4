// The plumbing every streaming engine shares: an unbounded output channel
// whose producer runs in a task of its own, cancelled when the consumer stops
// listening.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "Core/Runtime/Channel.h"
#include "Transcription/Transcribers/Transcriber.h"

namespace tessary {

// Starts `work` in a new task and returns its output at once. `work` sends
// into the channel. When it returns, the channel is finished unless
// `finishWhenDone` is false (the work then left the finish to someone else,
// such as a result handler); when it throws, the channel is finished with
// `mapError(error)`. Finishing an already finished channel does nothing. The
// consumer cancelling the channel cancels the task.
PartialSegmentStream startTranscriptionStream(std::function<void(const PartialSegmentStream& output)> work,
                                              std::function<std::exception_ptr(std::exception_ptr)> mapError,
                                              bool finishWhenDone = true);

// A stream that finishes at once, without elements, with `error`.
PartialSegmentStream failedTranscriptionStream(std::exception_ptr error);

// True when `error` is a cancellation (our own, or a stop of the task).
bool isCancellationError(std::exception_ptr error);

// The error's description: `what()` of a standard exception, else a fixed text.
std::string errorDescription(std::exception_ptr error);

}  // namespace tessary
