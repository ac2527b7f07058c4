#include "Profiler/Profiling/MLXProfiler.h"

#include <cmath>
#include <limits>

#include "Core/Runtime/Clock.h"
#include "Profiler/Profiling/ProfilingSession.h"

namespace tessary::profiler {
namespace {

// Negative or non-finite durations have no microsecond count: they become 0.
std::uint64_t wholeMicroseconds(double seconds) {
  const double us = seconds * 1'000'000;
  if (!std::isfinite(us) || us <= 0) return 0;
  if (us >= static_cast<double>(std::numeric_limits<std::uint64_t>::max()))
    return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(us);
}

double secondsBetween(std::chrono::system_clock::time_point a, std::chrono::system_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

}  // namespace

double absoluteTimeSeconds() { return std::chrono::duration<double>(Clock::current()->monotonicNow()).count(); }

MLXProfiler& MLXProfiler::shared() {
  static MLXProfiler* instance = new MLXProfiler();
  return *instance;
}

bool MLXProfiler::isEnabled() const {
  std::lock_guard guard(lock_);
  return enabled_;
}

std::shared_ptr<ProfilingSession> MLXProfiler::activeSession() const {
  std::lock_guard guard(lock_);
  return activeSession_;
}

void MLXProfiler::setActiveSession(std::shared_ptr<ProfilingSession> session) {
  std::lock_guard guard(lock_);
  activeSession_ = std::move(session);
}

void MLXProfiler::enable() {
  {
    std::lock_guard guard(lock_);
    enabled_ = true;
    timings_.clear();
    stepTimes_.clear();
    activeTimers_.clear();
    stepCount_ = 0;
    totalStepsCount_ = 0;
  }
  resetLLMState();
  resetTTSState();
}

void MLXProfiler::disable() {
  std::lock_guard guard(lock_);
  enabled_ = false;
}

void MLXProfiler::setTotalSteps(std::int64_t total) {
  std::lock_guard guard(lock_);
  stepCount_ = 0;
  totalStepsCount_ = total;
}

void MLXProfiler::start(const std::string& name) {
  std::shared_ptr<ProfilingSession> session;
  {
    std::lock_guard guard(lock_);
    if (!enabled_) return;
    session = activeSession_;
    activeTimers_[name] = std::chrono::system_clock::now();
  }
  const auto category = inferCategory(name);
  if (session) session->beginPhase(name, category);
}

void MLXProfiler::end(const std::string& name) {
  const auto now = std::chrono::system_clock::now();
  std::shared_ptr<ProfilingSession> session;
  {
    std::lock_guard guard(lock_);
    if (!enabled_) return;
    const auto timer = activeTimers_.find(name);
    if (timer == activeTimers_.end()) return;
    const auto start = timer->second;
    activeTimers_.erase(timer);
    timings_.push_back(TimingEntry{name, secondsBetween(start, now), start, now});
    session = activeSession_;
  }
  const auto category = inferCategory(name);
  if (session) session->endPhase(name, category);
}

void MLXProfiler::record(const std::string& name, double durationSeconds) {
  const auto now = std::chrono::system_clock::now();
  std::lock_guard guard(lock_);
  if (!enabled_) return;
  const auto start = now - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                               std::chrono::duration<double>(durationSeconds));
  timings_.push_back(TimingEntry{name, durationSeconds, start, now});
}

void MLXProfiler::recordStep(double durationSeconds) {
  std::shared_ptr<ProfilingSession> session;
  std::int64_t index = 0, total = 0;
  {
    std::lock_guard guard(lock_);
    if (!enabled_) return;
    stepTimes_.push_back(durationSeconds);
    index = ++stepCount_;
    total = totalStepsCount_;
    session = activeSession_;
  }
  if (session)
    session->recordStep(index, total, wholeMicroseconds(durationSeconds), ProfilingCategory::denoisingStep);
}

void MLXProfiler::appendTiming(const std::string& name, std::chrono::system_clock::time_point start,
                               std::chrono::system_clock::time_point end) {
  std::lock_guard guard(lock_);
  timings_.push_back(TimingEntry{name, secondsBetween(start, end), start, end});
}

void MLXProfiler::reset() {
  std::lock_guard guard(lock_);
  timings_.clear();
  stepTimes_.clear();
  activeTimers_.clear();
  stepCount_ = 0;
  totalStepsCount_ = 0;
}

std::vector<TimingEntry> MLXProfiler::getTimings() const {
  std::lock_guard guard(lock_);
  return timings_;
}

std::vector<double> MLXProfiler::getStepTimes() const {
  std::lock_guard guard(lock_);
  return stepTimes_;
}

// --- Text-generation phases ----------------------------------------------------

void MLXProfiler::startTokenization() {
  if (!isEnabled()) return;
  {
    std::lock_guard guard(llmStateLock_);
    llm_.tokenizationStart = absoluteTimeSeconds();
  }
  start("Tokenization");
}

void MLXProfiler::endTokenization(std::int64_t tokenCount) {
  if (!isEnabled()) return;
  end("Tokenization");
  std::lock_guard guard(llmStateLock_);
  llm_.tokenizationEnd = absoluteTimeSeconds();
  llm_.promptTokenCount = tokenCount;
}

void MLXProfiler::startPrefill() {
  if (!isEnabled()) return;
  {
    std::lock_guard guard(llmStateLock_);
    llm_.prefillStart = absoluteTimeSeconds();
  }
  start("Prefill");
}

void MLXProfiler::endPrefill() {
  if (!isEnabled()) return;
  end("Prefill");
  std::lock_guard guard(llmStateLock_);
  llm_.prefillEnd = absoluteTimeSeconds();
}

void MLXProfiler::startGeneration() {
  if (!isEnabled()) return;
  {
    std::lock_guard guard(llmStateLock_);
    llm_.generationStart = absoluteTimeSeconds();
  }
  start("Generation");
}

void MLXProfiler::endGeneration(std::int64_t tokenCount) {
  if (!isEnabled()) return;
  end("Generation");
  std::lock_guard guard(llmStateLock_);
  llm_.generationEnd = absoluteTimeSeconds();
  llm_.generatedTokenCount = tokenCount;
}

void MLXProfiler::addDecodingTime(double seconds) {
  if (!isEnabled()) return;
  std::lock_guard guard(llmStateLock_);
  llm_.decodingTotal += seconds;
}

LLMMetrics MLXProfiler::getLLMMetrics() const {
  std::lock_guard guard(llmStateLock_);
  return LLMMetrics{llm_.tokenizationEnd - llm_.tokenizationStart, llm_.prefillEnd - llm_.prefillStart,
                    llm_.generationEnd - llm_.generationStart,     llm_.decodingTotal,
                    llm_.promptTokenCount,                         llm_.generatedTokenCount};
}

void MLXProfiler::resetLLMState() {
  std::lock_guard guard(llmStateLock_);
  llm_ = LLMRecord{};
}

// --- Speech-synthesis stages -----------------------------------------------------

void MLXProfiler::markStart(double TTSRecord::*slot, const std::string& timer) {
  if (!isEnabled()) return;
  {
    std::lock_guard guard(ttsStateLock_);
    tts_.*slot = absoluteTimeSeconds();
  }
  start(timer);
}

void MLXProfiler::markEnd(double TTSRecord::*slot, const std::string& timer) {
  if (!isEnabled()) return;
  end(timer);
  std::lock_guard guard(ttsStateLock_);
  tts_.*slot = absoluteTimeSeconds();
}

void MLXProfiler::startSemanticGen() { markStart(&TTSRecord::semanticStart, "Semantic Code Generation"); }

void MLXProfiler::endSemanticGen(std::int64_t frameCount) {
  if (!isEnabled()) return;
  end("Semantic Code Generation");
  std::lock_guard guard(ttsStateLock_);
  tts_.semanticEnd = absoluteTimeSeconds();
  tts_.frameCount = frameCount;
}

void MLXProfiler::startFlowMatching() { markStart(&TTSRecord::flowStart, "Flow Matching"); }
void MLXProfiler::endFlowMatching() { markEnd(&TTSRecord::flowEnd, "Flow Matching"); }
void MLXProfiler::startCodecDecode() { markStart(&TTSRecord::codecStart, "Codec Decode"); }
void MLXProfiler::endCodecDecode() { markEnd(&TTSRecord::codecEnd, "Codec Decode"); }

void MLXProfiler::setTTFT(double seconds) {
  if (!isEnabled()) return;
  std::lock_guard guard(ttsStateLock_);
  tts_.timeToFirstToken = seconds;
}

void MLXProfiler::setAudioDuration(double seconds) {
  if (!isEnabled()) return;
  std::lock_guard guard(ttsStateLock_);
  tts_.audioDuration = seconds;
}

TTSMetrics MLXProfiler::getTTSMetrics() const {
  TTSRecord copy;
  {
    std::lock_guard guard(ttsStateLock_);
    copy = tts_;
  }
  double tokenization = 0;
  {
    std::lock_guard guard(llmStateLock_);
    tokenization = llm_.tokenizationEnd - llm_.tokenizationStart;
  }
  return TTSMetrics{tokenization,          copy.semanticEnd - copy.semanticStart, copy.flowEnd - copy.flowStart,
                    copy.codecEnd - copy.codecStart, copy.timeToFirstToken, copy.frameCount, copy.audioDuration};
}

void MLXProfiler::resetTTSState() {
  std::lock_guard guard(ttsStateLock_);
  tts_ = TTSRecord{};
}

// --- Training ------------------------------------------------------------------

void MLXProfiler::startTrainingSession(const std::map<std::string, std::string>& config) {
  std::shared_ptr<ProfilingSession> session;
  {
    std::lock_guard guard(lock_);
    trainingSteps_.clear();
    validationEntries_.clear();
    trainingStartTime_ = std::chrono::system_clock::now();
    session = activeSession_;
  }
  if (!session) return;
  for (const auto& [key, value] : config) session->metadata[key] = value;
  session->title = "TRAINING PROFILING REPORT";
  session->beginPhase("Training", ProfilingCategory::custom);
}

void MLXProfiler::recordTrainingStep(const TrainingStepMetrics& m) {
  std::shared_ptr<ProfilingSession> session;
  {
    std::lock_guard guard(lock_);
    trainingSteps_.push_back(m);
    session = activeSession_;
  }
  if (!session) return;
  session->recordComplete("Train Step " + std::to_string(m.iteration), ProfilingCategory::custom, m.durationUs);
  const auto timestamp = session->currentTimestampUsPublic();
  session->addCounterEvent("Training Loss", timestamp,
                           {{"loss", static_cast<double>(m.loss)}, {"tokens_per_sec", m.tokensPerSecond}});
  session->addCounterEvent("GPU Memory (MB)", timestamp,
                           {{"active", static_cast<double>(m.mlxActiveBytes) / kBytesPerMB},
                            {"peak", static_cast<double>(m.mlxPeakBytes) / kBytesPerMB}});
}

void MLXProfiler::recordValidation(std::int64_t iteration, float loss, double durationSeconds) {
  std::shared_ptr<ProfilingSession> session;
  {
    std::lock_guard guard(lock_);
    validationEntries_.push_back(ValidationMetrics{iteration, loss, durationSeconds});
    session = activeSession_;
  }
  if (!session) return;
  session->recordComplete("Validation (iter " + std::to_string(iteration) + ")", ProfilingCategory::custom,
                          wholeMicroseconds(durationSeconds));
  session->addCounterEvent("Validation Loss", session->currentTimestampUsPublic(),
                           {{"val_loss", static_cast<double>(loss)}});
}

std::vector<TrainingStepMetrics> MLXProfiler::getTrainingMetrics() const {
  std::lock_guard guard(lock_);
  return trainingSteps_;
}

TrainingSummary MLXProfiler::getTrainingSummary() const {
  std::vector<TrainingStepMetrics> steps;
  std::optional<std::chrono::system_clock::time_point> started;
  {
    std::lock_guard guard(lock_);
    steps = trainingSteps_;
    started = trainingStartTime_;
  }
  const auto now = std::chrono::system_clock::now();
  TrainingSummary summary;
  summary.totalTrainingTime = secondsBetween(started.value_or(now), now);
  if (steps.empty()) return summary;
  const TrainingStepMetrics* best = &steps.front();
  double tokensPerSecond = 0;
  std::int64_t peakBytes = steps.front().mlxPeakBytes;
  for (const auto& step : steps) {
    if (step.loss < best->loss) best = &step;  // NaN never compares smaller
    tokensPerSecond += step.tokensPerSecond;
    peakBytes = std::max(peakBytes, step.mlxPeakBytes);
  }
  summary.totalIterations = steps.back().iteration + 1;
  summary.finalLoss = steps.back().loss;
  summary.bestLoss = best->loss;
  summary.bestIteration = best->iteration + 1;
  summary.avgTokensPerSecond = tokensPerSecond / static_cast<double>(steps.size());
  summary.peakMemoryMB = static_cast<double>(peakBytes) / kBytesPerMB;
  return summary;
}

}  // namespace tessary::profiler
