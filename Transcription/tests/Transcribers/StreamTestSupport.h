// Feeding chunk streams and reading partial-segment streams in the
// transcriber tests.
#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Core/Base/TessaryError.h"
#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "Transcription/Transcribers/Transcriber.h"

namespace tessary::testing {

inline PCMChunk chunkOf(std::size_t samples, float value = 0.1f) {
  return PCMChunk{std::vector<float>(samples, value), AudioFormat::pcm16kMono(), 0, ChunkSource::mixed};
}

// A finished input holding the given chunks.
inline ChunkStream chunksOf(const std::vector<PCMChunk>& chunks) {
  auto input = Channel<PCMChunk>::make();
  for (const auto& chunk : chunks) input->send(chunk);
  input->finish();
  return input;
}

struct Collected {
  std::vector<PartialSegment> items;
  std::exception_ptr error;

  std::vector<std::string> texts() const {
    std::vector<std::string> result;
    for (const auto& item : items) result.push_back(item.text);
    return result;
  }
  // The error's text; "" when the stream ended normally.
  std::string errorText() const {
    if (!error) return "";
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      return e.what();
    }
  }
  bool cancelled() const {
    try {
      if (error) std::rethrow_exception(error);
    } catch (const TessaryError& e) {
      return e.isCancelled();
    } catch (...) {
    }
    return false;
  }
};

inline Collected collect(const PartialSegmentStream& stream) {
  Collected collected;
  try {
    while (auto item = stream->next()) collected.items.push_back(*item);
  } catch (...) {
    collected.error = std::current_exception();
  }
  return collected;
}

// Waits (for real, briefly) until `condition` holds; false after the limit so
// the test fails instead of hanging. For work that ends on another thread.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

inline bool leaseReturned(const ResourceScheduler& scheduler) {
  return eventually([&] { return !scheduler.leaseInForce(); });
}

}  // namespace tessary::testing
