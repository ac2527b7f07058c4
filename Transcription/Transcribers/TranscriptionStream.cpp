#include "Transcription/Transcribers/TranscriptionStream.h"

#include <utility>

#include "Core/Base/TessaryError.h"
#include "Core/Runtime/Task.h"

namespace tessary {

PartialSegmentStream startTranscriptionStream(std::function<void(const PartialSegmentStream& output)> work,
                                              std::function<std::exception_ptr(std::exception_ptr)> mapError,
                                              bool finishWhenDone) {
  auto output = Channel<PartialSegment>::make();
  auto task = spawn([output, work = std::move(work), mapError = std::move(mapError), finishWhenDone] {
    try {
      work(output);
      if (finishWhenDone) output->finish();
    } catch (...) {
      output->finish(mapError(std::current_exception()));
    }
  });
  output->onTermination([task](ChannelTermination) { task.cancel(); });
  return output;
}

PartialSegmentStream failedTranscriptionStream(std::exception_ptr error) {
  auto output = Channel<PartialSegment>::make();
  output->finish(std::move(error));
  return output;
}

bool isCancellationError(std::exception_ptr error) {
  try {
    std::rethrow_exception(std::move(error));
  } catch (const TessaryError& failure) {
    return failure.isCancelled();
  } catch (...) {
    return false;
  }
}

std::string errorDescription(std::exception_ptr error) {
  try {
    std::rethrow_exception(std::move(error));
  } catch (const std::exception& failure) {
    return failure.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace tessary
