// Decode: the runtime's per-chunk callback feeds a channel through a box that
// both sides share. The box ends the stream once, and hands the session
// reference it holds to a short delayed release off the runtime's thread, so
// a native session is never deleted from inside the runtime's own callback.
#include <chrono>
#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include "Core/Runtime/Clock.h"
#include "Core/Runtime/Task.h"
#include "LiteRTRuntime/Binding/LiteRT.h"

namespace tessary::litert {

namespace {

constexpr auto kSessionReleaseDelay = std::chrono::milliseconds(250);

struct StreamBox {
  std::shared_ptr<Channel<std::string>> continuation;
  std::shared_ptr<LiteRTSession> session;
  std::mutex lock;
  bool done = false;
  // The runtime's reference, from the start of the decode to the end that
  // finishes the stream, so the callback never meets a freed box. The session
  // keeps the box too, for a chunk that arrives after the end.
  std::shared_ptr<StreamBox> heldForRuntime;
  std::shared_ptr<Clock> clock;
};

void releaseLater(std::shared_ptr<LiteRTSession> session, std::shared_ptr<Clock> clock) {
  if (!session) return;
  spawnDetached([session = std::move(session), clock = std::move(clock)]() mutable {
    try {
      clock->sleepFor(ClockKind::monotonic, kSessionReleaseDelay);
    } catch (...) {
      // A cancelled sleep still releases the reference.
    }
    session.reset();
  });
}

void endStream(StreamBox* box, std::exception_ptr failure) {
  std::shared_ptr<StreamBox> keep;
  std::shared_ptr<LiteRTSession> session;
  {
    std::lock_guard guard(box->lock);
    if (box->done) return;
    box->done = true;
    keep = std::move(box->heldForRuntime);
    session = std::move(box->session);
  }
  if (failure) {
    keep->continuation->finish(std::move(failure));
  } else {
    keep->continuation->finish();
  }
  releaseLater(std::move(session), keep->clock);
}

bool endsNormally(const std::string& error) {
  if (error.find("CANCELLED") != std::string::npos) return true;
  if (error.find("Max number of tokens reached") != std::string::npos) return true;
  std::string lowered = error;
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered.find("cancel") != std::string::npos;
}

void onChunk(void* userData, const NativeChunk& chunk) {
  auto* box = static_cast<StreamBox*>(userData);
  if (chunk.error) {
    if (endsNormally(*chunk.error)) {
      endStream(box, nullptr);
    } else {
      endStream(box, std::make_exception_ptr(LiteRTFailure("decode", 0, *chunk.error)));
    }
    return;
  }
  if (chunk.text && !chunk.text->empty()) box->continuation->send(*chunk.text);
  if (chunk.isFinal) endStream(box, nullptr);
}

}  // namespace

std::shared_ptr<Channel<std::string>> LiteRTSession::decode() {
  auto stream = Channel<std::string>::make();
  auto box = std::make_shared<StreamBox>();
  box->continuation = stream;
  box->session = shared_from_this();
  box->heldForRuntime = box;
  box->clock = Clock::current();

  bool closed = false;
  {
    std::lock_guard guard(lock_);
    closed = closed_;
    decodeBox_ = box;
  }
  if (closed) {
    // A deleted handle must not reach the runtime.
    endStream(box.get(),
              std::make_exception_ptr(LiteRTFailure("session_run_decode_async", 0, "session closed")));
    return stream;
  }

  NativeRuntime& native = engine_->runtime();
  const Status status = native.sessionRunDecodeAsync(handle_, &onChunk, box.get());
  if (status != 0) {
    auto failure = LiteRTFailure("session_run_decode_async", status, native.lastErrorMessage());
    endStream(box.get(), std::make_exception_ptr(std::move(failure)));
    return stream;
  }

  std::weak_ptr<LiteRTSession> weakSession = weak_from_this();
  stream->onTermination([weakSession](ChannelTermination how) {
    if (how != ChannelTermination::cancelled) return;
    if (auto session = weakSession.lock()) session->cancel();
  });
  return stream;
}

}  // namespace tessary::litert
