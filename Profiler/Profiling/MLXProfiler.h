// The process-wide profiler facade: named timers and steps, forwarded to an
// attached session; the text-generation and speech phase records; and the
// training records. No two of its locks (facade, language-model record,
// speech record) are ever held at once, and none is held while a session is
// called.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "Profiler/Profiling/PhaseMetrics.h"
#include "Profiler/Profiling/ProfilingTypes.h"
#include "Profiler/Profiling/TrainingMetrics.h"

namespace tessary::profiler {

class ProfilingSession;

class MLXProfiler {
 public:
  static MLXProfiler& shared();

  bool isEnabled() const;
  std::shared_ptr<ProfilingSession> activeSession() const;
  void setActiveSession(std::shared_ptr<ProfilingSession> session);

  void enable();
  void disable();
  void setTotalSteps(std::int64_t total);
  void start(const std::string& name);
  void end(const std::string& name);
  void record(const std::string& name, double durationSeconds);
  void recordStep(double durationSeconds);
  void reset();
  std::vector<TimingEntry> getTimings() const;
  std::vector<double> getStepTimes() const;

  template <class Block>
  auto measure(const std::string& name, Block&& block) -> std::invoke_result_t<Block&> {
    if (!isEnabled()) return block();
    const auto start = std::chrono::system_clock::now();
    if constexpr (std::is_void_v<std::invoke_result_t<Block&>>) {
      block();
      appendTiming(name, start, std::chrono::system_clock::now());
    } else {
      auto value = block();
      appendTiming(name, start, std::chrono::system_clock::now());
      return value;
    }
  }

  // Text-generation phases.
  void startTokenization();
  void endTokenization(std::int64_t tokenCount);
  void startPrefill();
  void endPrefill();
  void startGeneration();
  void endGeneration(std::int64_t tokenCount);
  void addDecodingTime(double seconds);
  LLMMetrics getLLMMetrics() const;
  void resetLLMState();

  // Speech-synthesis stages.
  void startSemanticGen();
  void endSemanticGen(std::int64_t frameCount);
  void startFlowMatching();
  void endFlowMatching();
  void startCodecDecode();
  void endCodecDecode();
  void setTTFT(double seconds);
  void setAudioDuration(double seconds);
  TTSMetrics getTTSMetrics() const;
  void resetTTSState();

  // Training records, collected whether enabled or not.
  void startTrainingSession(const std::map<std::string, std::string>& config);
  void recordTrainingStep(const TrainingStepMetrics& metrics);
  void recordValidation(std::int64_t iteration, float loss, double durationSeconds);
  std::vector<TrainingStepMetrics> getTrainingMetrics() const;
  TrainingSummary getTrainingSummary() const;

 private:
  MLXProfiler() = default;
  void appendTiming(const std::string& name, std::chrono::system_clock::time_point start,
                    std::chrono::system_clock::time_point end);
  // The session to forward to, or null when disabled or none is attached.
  std::shared_ptr<ProfilingSession> enabledSession(bool& enabled) const;

  struct LLMRecord {
    double tokenizationStart = 0, tokenizationEnd = 0, prefillStart = 0, prefillEnd = 0, generationStart = 0,
           generationEnd = 0;
    std::int64_t promptTokenCount = 0, generatedTokenCount = 0;
    double decodingTotal = 0;
  };
  struct TTSRecord {
    double semanticStart = 0, semanticEnd = 0, flowStart = 0, flowEnd = 0, codecStart = 0, codecEnd = 0;
    double timeToFirstToken = 0;
    std::int64_t frameCount = 0;
    double audioDuration = 0;
  };
  // Opens a stage: its slot under the record lock, then the facade timer.
  void markStart(double TTSRecord::*slot, const std::string& timer);
  void markEnd(double TTSRecord::*slot, const std::string& timer);

  mutable std::mutex lock_;
  bool enabled_ = false;
  std::shared_ptr<ProfilingSession> activeSession_;
  std::vector<TimingEntry> timings_;
  std::vector<double> stepTimes_;
  std::int64_t stepCount_ = 0;
  std::int64_t totalStepsCount_ = 0;
  std::map<std::string, std::chrono::system_clock::time_point> activeTimers_;
  std::vector<TrainingStepMetrics> trainingSteps_;
  std::vector<ValidationMetrics> validationEntries_;
  std::optional<std::chrono::system_clock::time_point> trainingStartTime_;

  mutable std::mutex llmStateLock_;
  LLMRecord llm_;
  mutable std::mutex ttsStateLock_;
  TTSRecord tts_;
};

// Seconds on the monotonic line of the current clock.
double absoluteTimeSeconds();

}  // namespace tessary::profiler
