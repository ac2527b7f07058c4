#include "Pipelines/Recording/MeetingPipeline.h"

#include <utility>

#include "Core/Base/TessaryError.h"
#include "Core/Log/Log.h"
#include "Core/Runtime/Cancellation.h"
#include "Pipelines/Ports/ErrorDescription.h"

namespace tessary {

struct MeetingPipeline::State {
  std::mutex mutex;
  bool isRunning = false;
  std::optional<Task<void>> task;
  std::optional<DocumentID> documentID;
  int droppedTurns = 0;
  std::optional<std::string> streamFailure;
};

MeetingPipeline::MeetingPipeline(std::shared_ptr<AudioCapturing> capture,
                                 std::shared_ptr<SpeechTranscribing> transcriber,
                                 std::shared_ptr<DocumentStore> store, std::function<Date()> clock)
    : capture_(std::move(capture)),
      transcriber_(std::move(transcriber)),
      store_(std::move(store)),
      clock_(std::move(clock)),
      state_(std::make_shared<State>()) {}

MeetingPipeline::~MeetingPipeline() {
  bool running = false;
  {
    std::lock_guard lock(state_->mutex);
    running = state_->task.has_value();
  }
  if (running) cancel();
}

DocumentID MeetingPipeline::start(const VocabularySnapshot& vocab) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->isRunning && state_->documentID) return *state_->documentID;
  }

  const Date now = clock_();
  const DocumentID id = DocumentID::make();
  const Document document{
      id, DocumentKind::meeting, CaptureSource::live, "Meeting",   {}, std::nullopt, now, now,
      "", std::nullopt,          std::nullopt,        std::nullopt};
  try {
    store_->create(document);
  } catch (...) {
    throw StartFailure::store(plainDescription(std::current_exception()));
  }

  ChunkStream chunks;
  try {
    chunks = capture_->stream();
  } catch (...) {
    const std::string captureFailure = plainDescription(std::current_exception());
    try {
      store_->deleteDocument(id);
    } catch (...) {
      throw StartFailure::rolledBackIncompletely(plainDescription(std::current_exception()));
    }
    throw StartFailure::capture(captureFailure);
  }

  {
    std::lock_guard lock(state_->mutex);
    state_->droppedTurns = 0;
    state_->streamFailure.reset();
    state_->documentID = id;
    state_->isRunning = true;
  }
  SegmentStream segments = transcriber_->transcribeStream(std::move(chunks), id);
  // A dedicated thread: the task waits on turns for the whole meeting.
  Task<void> task =
      spawnThread([state = state_, segments = std::move(segments), vocab, store = store_]() mutable {
        consume(state, std::move(segments), std::move(vocab), std::move(store));
      });
  {
    std::lock_guard lock(state_->mutex);
    state_->task = std::move(task);
  }
  return id;
}

void MeetingPipeline::consume(const std::shared_ptr<State>& state, SegmentStream segments,
                              VocabularySnapshot vocab, std::shared_ptr<DocumentStore> store) {
  try {
    while (std::optional<Segment> segment = segments->next()) {
      if (!segment->text.empty()) segment->text = vocab.apply(segment->text);
      try {
        store->appendSegments({*segment});
      } catch (...) {
        const std::string failure = plainDescription(std::current_exception());
        int dropped = 0;
        {
          std::lock_guard lock(state->mutex);
          dropped = ++state->droppedTurns;
        }
        log::line("meeting", "turn write FAILED (" + std::to_string(dropped) + " so far): " + failure);
      }
    }
  } catch (...) {
    // Our own cancellation ends the task quietly; anything else ended the stream.
    if (isCancelled()) return;
    const std::string failure = plainDescription(std::current_exception());
    {
      std::lock_guard lock(state->mutex);
      state->streamFailure = failure;
    }
    log::line("meeting", "transcription stream FAILED: " + failure);
  }
}

void MeetingPipeline::waitForEnd(const Task<void>& task) noexcept {
  // Stop and cancel must not fail: a caller cancelled while waiting still
  // waits for the turns, so none is left half-stored behind its back.
  TaskContext uncancellable = TaskContext::current().withStopToken(std::stop_token());
  ContextScope scope(uncancellable);
  try {
    task.wait();
  } catch (...) {
  }
}

int MeetingPipeline::stop() noexcept {
  {
    std::lock_guard lock(state_->mutex);
    state_->isRunning = false;
  }
  capture_->stop();
  std::optional<Task<void>> task;
  {
    std::lock_guard lock(state_->mutex);
    task = state_->task;
  }
  if (task) waitForEnd(*task);
  std::lock_guard lock(state_->mutex);
  state_->task.reset();
  return state_->droppedTurns;
}

void MeetingPipeline::cancel() noexcept {
  {
    std::lock_guard lock(state_->mutex);
    state_->isRunning = false;
  }
  capture_->stop();
  std::optional<Task<void>> task;
  {
    std::lock_guard lock(state_->mutex);
    task = state_->task;
  }
  if (task) {
    task->cancel();
    waitForEnd(*task);
  }
  std::lock_guard lock(state_->mutex);
  state_->task.reset();
  state_->documentID.reset();
}

std::optional<std::string> MeetingPipeline::transcriptionFailure() const {
  std::lock_guard lock(state_->mutex);
  return state_->streamFailure;
}

bool MeetingPipeline::isIdle() const {
  std::lock_guard lock(state_->mutex);
  return !state_->isRunning && !state_->documentID && !state_->task;
}

std::optional<DocumentID> MeetingPipeline::documentID() const {
  std::lock_guard lock(state_->mutex);
  return state_->documentID;
}

int MeetingPipeline::droppedTurns() const {
  std::lock_guard lock(state_->mutex);
  return state_->droppedTurns;
}

}  // namespace tessary
