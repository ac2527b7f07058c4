#include "Transcription/Rolling/RollingDictation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <utility>

#include "Core/Base/TessaryError.h"
#include "Core/Runtime/Cancellation.h"
#include "Core/Runtime/Clock.h"
#include "Core/Runtime/Task.h"
#include "Core/Runtime/TaskContext.h"
#include "Transcription/Rolling/RollingLock.h"
#include "Transcription/Rolling/RollingSentences.h"

namespace tessary {
namespace {

template <class... Args>
std::string formatted(const char* pattern, Args... args) {
  const int size = std::snprintf(nullptr, 0, pattern, args...);
  if (size <= 0) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  std::snprintf(out.data(), out.size() + 1, pattern, args...);
  return out;
}

// Inside a catch block: a failure caused by cancelling the caller stays a
// cancellation; any other failure is the caller's to absorb.
void rethrowIfCancelled() {
  if (isCancelled()) throw TessaryError::cancelled();
}

}  // namespace

class RollingDictation::Engine : public std::enable_shared_from_this<Engine> {
 public:
  explicit Engine(Configuration configuration)
      : config_(std::move(configuration)),
        clock_(Clock::current()),
        lock_(config_.openSentences),
        lastModelUse_(wallSeconds()),
        rehearStarted_(wallSeconds()) {
    if (!config_.live || !config_.pauses) {
      throw TessaryError::invalidInput("Rolling dictation needs a live recogniser and a pause detector");
    }
  }

  void feed(std::span<const float> chunk);
  RollingResult release();
  // Starts no more background work and waits for what runs, so no re-hear,
  // cleanup or warm-up outlives the engine's owner and its collaborators.
  void close();

 private:
  // A step waiting for a re-hear: re-hear up to `t`, lock up to `boundary`;
  // `endOf` is set for a quiet step and holds the start of the last live word.
  struct Step {
    double t = 0;
    double boundary = 0;
    std::optional<double> endOf;
  };
  struct QuietRehear {
    double lastWordStart = 0;
    std::vector<RollingWord> words;
  };
  struct InFlight {
    std::uint64_t id = 0;
    Task<void> task;
  };

  // All members below `mutex_` are touched only while it is held.
  double wallSeconds() const { return std::chrono::duration<double>(clock_->monotonicNow()).count(); }
  double audioSeconds() const { return static_cast<double>(samples_.size()) / kSampleRate; }
  std::vector<float> samplesUpTo(double seconds) const;

  void emit(RollingEvent event) {
    if (config_.onEvent) config_.onEvent(event);
  }
  template <class MakeLine>
  void logLine(MakeLine&& makeLine) {
    if (config_.log) config_.log(makeLine());
  }

  void stepAtPauseOrSentenceEnd(std::optional<double> pause, bool detectorReported, double now);
  void quietStep(double now);
  void warmUpIfIdle();
  void startRehear();
  void completeRehear(std::uint64_t id, std::optional<std::vector<RollingWord>> words, const Step& step);
  void lockWith(const std::vector<RollingWord>& words, double boundary);
  void startCleanup(int index, std::string text);

  const Configuration config_;
  const std::shared_ptr<Clock> clock_;

  std::mutex mutex_;
  RollingLock lock_;
  std::vector<float> samples_;
  std::vector<RollingWord> liveWords_;
  std::optional<Step> pendingStep_;
  std::optional<QuietRehear> quietRehear_;
  std::optional<double> quietAskedFor_;
  double lastSpeechEnd_ = -1.0;
  std::optional<InFlight> rehearInFlight_;
  std::uint64_t rehearSerial_ = 0;
  std::vector<std::string> rawParts_;
  std::vector<Task<std::string>> cleanTasks_;
  int cleansInFlight_ = 0;
  double lastModelUse_;
  bool warming_ = false;
  double lastStepAt_ = 0.0;
  double rehearStarted_;
  bool released_ = false;
  bool closing_ = false;
  Task<void> warmTask_;
};

std::vector<float> RollingDictation::Engine::samplesUpTo(double seconds) const {
  const double limit = std::floor(seconds * kSampleRate);
  const std::size_t count = limit <= 0 ? 0 : std::min(samples_.size(), static_cast<std::size_t>(limit));
  return {samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(count)};
}

void RollingDictation::Engine::feed(std::span<const float> chunk) {
  std::unique_lock lock(mutex_);
  if (released_) throw TessaryError::invalidInput("Rolling dictation takes no audio after release");
  samples_.insert(samples_.end(), chunk.begin(), chunk.end());
  const double now = audioSeconds();

  // The recogniser and the detector are awaited outside the engine, so
  // finished re-hears and cleanups can come back meanwhile.
  lock.unlock();
  auto words = config_.live->append(chunk);
  lock.lock();
  liveWords_ = std::move(words);
  emit(RollingEvent::live(liveWords_));

  lock.unlock();
  const auto times = config_.pauses->pauses(chunk);
  lock.lock();
  std::optional<double> pause;
  if (!times.empty()) pause = *std::max_element(times.begin(), times.end());

  stepAtPauseOrSentenceEnd(pause, !times.empty(), now);
  if (pause) lastSpeechEnd_ = std::max(lastSpeechEnd_, *pause);
  quietStep(now);
  warmUpIfIdle();
  if (!rehearInFlight_ && pendingStep_) startRehear();
}

void RollingDictation::Engine::stepAtPauseOrSentenceEnd(std::optional<double> pause, bool detectorReported,
                                                        double now) {
  if (auto boundary = lock_.step(pause, RollingLock::sentenceBoundary(liveWords_))) {
    pendingStep_ = Step{now, *boundary, std::nullopt};
    lastStepAt_ = now;
    const bool atPause = detectorReported && pause && *boundary == *pause;
    logLine([&] { return formatted("step at %.1f s (%s)", now, atPause ? "pause" : "sentence end"); });
    return;
  }
  // Continuous speech: step anyway once the gap since the last step is long enough.
  if (!liveWords_.empty() && now - lastStepAt_ >= config_.maxStepGap && lock_.lastBoundary() < now) {
    lock_.step(now, std::nullopt);
    pendingStep_ = Step{now, now, std::nullopt};
    lastStepAt_ = now;
    logLine([&] {
      return formatted("step at %.1f s (timer: no pause or sentence end for %.0f s)", now,
                       config_.maxStepGap);
    });
  }
}

void RollingDictation::Engine::quietStep(double now) {
  if (liveWords_.empty()) return;
  const RollingWord& last = liveWords_.back();
  const double quietAt = std::max(last.end, lastSpeechEnd_) + 1.0;
  if (last.end - 0.5 <= lastSpeechEnd_ && quietAt <= now && quietAskedFor_ != last.end) {
    quietAskedFor_ = last.end;
    pendingStep_ = Step{quietAt, lock_.lastBoundary(), last.start};
    logLine([&] { return formatted("step at %.1f s (quiet %.1f s after the last word)", now, 1.0); });
  }
}

void RollingDictation::Engine::warmUpIfIdle() {
  if (closing_ || cleansInFlight_ != 0 || warming_ || wallSeconds() - lastModelUse_ < config_.warmAfter) return;
  warming_ = true;
  lastModelUse_ = wallSeconds();
  warmTask_ = spawn([self = shared_from_this()] {
    try {
      if (self->config_.warm) self->config_.warm();
    } catch (...) {
      // Warming is best effort.
    }
    std::lock_guard guard(self->mutex_);
    self->warming_ = false;
    self->lastModelUse_ = self->wallSeconds();
  });
}

void RollingDictation::Engine::startRehear() {
  const Step step = *pendingStep_;
  pendingStep_.reset();
  rehearStarted_ = wallSeconds();
  // Always from the first sample: the lock discards what is already final.
  auto span = samplesUpTo(step.t);
  const std::uint64_t id = ++rehearSerial_;
  // The completion needs the engine's lock, which is held until the task is recorded.
  auto task = spawn([self = shared_from_this(), id, step, span = std::move(span)]() mutable {
    std::optional<std::vector<RollingWord>> words;
    try {
      words = self->config_.rehear(std::move(span), 0.0);
    } catch (...) {
      // Logged as FAILED by the completion.
    }
    std::lock_guard guard(self->mutex_);
    self->completeRehear(id, std::move(words), step);
  });
  rehearInFlight_ = InFlight{id, std::move(task)};
}

void RollingDictation::Engine::completeRehear(std::uint64_t id, std::optional<std::vector<RollingWord>> words,
                                              const Step& step) {
  logLine([&] {
    const std::string outcome = words ? std::to_string(words->size()) + " words" : "FAILED";
    return formatted("re-heard to %.1f s in %.2f s: %s", step.boundary, wallSeconds() - rehearStarted_,
                     outcome.c_str());
  });
  if (words) {
    if (step.endOf) quietRehear_ = QuietRehear{*step.endOf, *words};
    lockWith(*words, step.boundary);
  }
  if (rehearInFlight_ && rehearInFlight_->id == id) rehearInFlight_.reset();
  if (!closing_ && !rehearInFlight_ && pendingStep_) startRehear();
}

void RollingDictation::Engine::lockWith(const std::vector<RollingWord>& words, double boundary) {
  const auto locked = lock_.apply(words, boundary, liveWords_);
  if (locked.empty()) return;
  const int index = static_cast<int>(rawParts_.size());
  std::string text = RollingSentences::join(locked);
  rawParts_.push_back(text);
  const double start = locked.front().start;
  const double end = locked.back().end;
  logLine([&] {
    return formatted("locked #%d: %d words (%.1f\u2013%.1f s)", index, static_cast<int>(locked.size()), start,
                     end);
  });
  emit(RollingEvent::locked(index, text, start, end));
  startCleanup(index, std::move(text));
}

void RollingDictation::Engine::startCleanup(int index, std::string text) {
  ++cleansInFlight_;
  // One cleanup at a time, in lock order: each waits for the one before it.
  Task<std::string> previous = cleanTasks_.empty() ? Task<std::string>() : cleanTasks_.back();
  cleanTasks_.push_back(spawn([self = shared_from_this(), previous, index, text = std::move(text)] {
    if (previous.valid()) {
      try {
        previous.wait();
      } catch (...) {
        // Its outcome does not matter here.
      }
    }
    std::string cleaned;
    try {
      cleaned = self->config_.clean(text);
    } catch (...) {
      cleaned = text;
    }
    std::lock_guard guard(self->mutex_);
    self->emit(RollingEvent::cleaned(index, cleaned));
    --self->cleansInFlight_;
    self->lastModelUse_ = self->wallSeconds();
    return cleaned;
  }));
}

RollingResult RollingDictation::Engine::release() {
  std::unique_lock lock(mutex_);
  if (released_) throw TessaryError::invalidInput("Rolling dictation was already released");
  released_ = true;
  const double releaseStart = wallSeconds();

  lock.unlock();
  std::optional<std::vector<RollingWord>> finished;
  try {
    finished = config_.live->finish();
  } catch (...) {
    rethrowIfCancelled();  // otherwise the last live words stand
  }
  lock.lock();
  if (finished) liveWords_ = std::move(*finished);

  // Let the re-hear in flight finish (it may still lock); no new step starts.
  pendingStep_.reset();
  while (rehearInFlight_) {
    const InFlight awaited = *rehearInFlight_;
    lock.unlock();
    awaited.task.wait();
    lock.lock();
    pendingStep_.reset();
    if (!rehearInFlight_ || rehearInFlight_->id == awaited.id) break;
  }

  std::vector<RollingWord> tailWords;
  std::string suffix;
  const bool nothingSaidSinceQuiet =
      !liveWords_.empty() && quietRehear_ &&
      std::none_of(liveWords_.begin(), liveWords_.end(),
                   [&](const RollingWord& w) { return w.start > quietRehear_->lastWordStart + 0.05; });
  if (nothingSaidSinceQuiet) {
    tailWords = lock_.tail(quietRehear_->words);
    suffix = " (reused the quiet-time re-hear: nothing said since)";
  } else {
    // End a second after the last word when speech has ended, else at the end of the audio.
    double endTime = audioSeconds();
    if (!liveWords_.empty()) {
      const RollingWord& last = liveWords_.back();
      if (last.end - 0.5 <= lastSpeechEnd_) endTime = std::max(last.end, lastSpeechEnd_) + 1.0;
    }
    auto span = samplesUpTo(endTime);
    lock.unlock();
    std::optional<std::vector<RollingWord>> words;
    try {
      words = config_.rehear(std::move(span), 0.0);
    } catch (...) {
      rethrowIfCancelled();
    }
    lock.lock();
    if (words) {
      tailWords = lock_.tail(*words);
    } else {
      // Without the final re-hear the live words are all there is of the tail;
      // dropping them would lose everything said after the last locked sentence.
      tailWords = lock_.tail(liveWords_);
      suffix = " (final re-hear FAILED: kept the live words)";
    }
  }

  const std::string tailText = RollingSentences::join(tailWords);
  logLine([&] {
    return formatted("release: final re-hear %.2f s, %d segments locked, tail %d words%s",
                     wallSeconds() - releaseStart, static_cast<int>(rawParts_.size()),
                     static_cast<int>(tailWords.size()), suffix.c_str());
  });
  emit(RollingEvent::tail(tailText, tailWords.empty() ? audioSeconds() : tailWords.front().start));

  const auto cleanTasks = cleanTasks_;
  lock.unlock();
  std::vector<std::string> cleanedParts;
  for (const auto& task : cleanTasks) {
    try {
      cleanedParts.push_back(task.get());
    } catch (...) {
      rethrowIfCancelled();
      cleanedParts.emplace_back();
    }
  }

  std::string cleanedTail;
  if (!tailText.empty()) {
    try {
      cleanedTail = config_.clean(tailText);
    } catch (...) {
      rethrowIfCancelled();
      cleanedTail = tailText;
    }
  }
  lock.lock();
  emit(RollingEvent::tailCleaned(cleanedTail));

  RollingResult result;
  result.rawParts = rawParts_;
  result.rawParts.push_back(tailText);
  result.cleanedParts = std::move(cleanedParts);
  result.cleanedParts.push_back(std::move(cleanedTail));
  result.releaseWait = wallSeconds() - releaseStart;
  return result;
}

void RollingDictation::Engine::close() {
  std::unique_lock lock(mutex_);
  closing_ = true;
  pendingStep_.reset();
  for (;;) {
    std::vector<Task<void>> running;
    if (rehearInFlight_) running.push_back(rehearInFlight_->task);
    if (warmTask_.valid()) running.push_back(warmTask_);
    const auto cleanups = cleanTasks_;
    lock.unlock();
    // The owner's own cancellation must not cut the wait short.
    const ContextScope uncancellable(TaskContext::current().withStopToken({}));
    for (const auto& task : running) task.wait();
    for (const auto& task : cleanups) task.wait();
    lock.lock();
    // A re-hear that finished meanwhile may have locked a part and started its cleanup.
    if (!rehearInFlight_ && cleanTasks_.size() == cleanups.size()) return;
    if (rehearInFlight_ && rehearInFlight_->task.isDone()) rehearInFlight_.reset();
  }
}

RollingDictation::RollingDictation(Configuration configuration)
    : engine_(std::make_shared<Engine>(std::move(configuration))) {}

RollingDictation::~RollingDictation() {
  engine_->close();
}

RollingResult RollingDictation::run(std::shared_ptr<Channel<PCMChunk>> chunks) {
  for (;;) {
    std::optional<PCMChunk> chunk;
    try {
      chunk = chunks->next();
    } catch (const TessaryError& error) {
      if (error.isCancelled()) throw;
      // A capture that failed has ended: what arrived is the dictation.
    } catch (...) {
    }
    if (!chunk) break;
    checkCancellation();
    engine_->feed(chunk->samples);
  }
  return engine_->release();
}

void RollingDictation::feed(std::span<const float> samples) {
  engine_->feed(samples);
}

RollingResult RollingDictation::release() {
  return engine_->release();
}

}  // namespace tessary
