#include "Profiler/Profiling/ProfilingSession.h"

#include "Core/Domain/UUIDText.h"
#include "Core/Runtime/Clock.h"
#include "Profiler/Profiling/SystemMetrics.h"

#include <unistd.h>

namespace tessary::profiler {
namespace {

std::int64_t physicalMemoryGB() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize)) >> 30);
}

std::uint64_t startBefore(std::uint64_t end, std::uint64_t duration) { return duration > end ? 0 : end - duration; }

}  // namespace

ProfilingSample systemSample() {
  const auto memory = SystemMetrics::mlxMemory();
  return ProfilingSample{memory.activeBytes,
                         memory.cacheBytes,
                         memory.peakBytes,
                         SystemMetrics::processFootprint(),
                         SystemMetrics::processCPUTime(),
                         SystemMetrics::gpuUtilization()};
}

ProfilingSession::ProfilingSession(ProfilingConfig config, std::string, ProfilingEnvironment environment)
    : sessionId(environment.sessionId.value_or(newUUIDText(LetterCase::upper))),
      startTime(std::chrono::system_clock::now()),
      config(std::move(config)),
      deviceArchitecture(environment.deviceArchitecture.value_or(SystemMetrics::deviceArchitecture())),
      systemRAMGB(environment.systemRAMGB.value_or(physicalMemoryGB())),
      clock_(Clock::current()),
      sessionStart_(clock_->monotonicNow()),
      sampler_(environment.sampler ? std::move(environment.sampler) : systemSample) {}

std::chrono::nanoseconds ProfilingSession::elapsed() const {
  const auto difference = clock_->monotonicNow() - sessionStart_;
  return difference.count() < 0 ? std::chrono::nanoseconds(0) : difference;
}

std::uint64_t ProfilingSession::currentTimestampUsPublic() const {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed()).count());
}

double ProfilingSession::elapsedSeconds() const { return std::chrono::duration<double>(elapsed()).count(); }

ProfilingEvent ProfilingSession::event(const std::string& name, ProfilingCategory category, ProfilingPhase phase,
                                       std::uint64_t timestampUs, const std::optional<ProfilingSample>& sample) const {
  auto out = ProfilingEvent::make(name, category, phase, timestampUs);
  if (sample) {
    out.mlxActiveBytes = sample->mlxActiveBytes;
    out.mlxCacheBytes = sample->mlxCacheBytes;
    out.mlxPeakBytes = sample->mlxPeakBytes;
    out.processFootprintBytes = sample->processFootprintBytes;
  }
  return out;
}

MemoryTimelineEntry ProfilingSession::timelineEntry(std::uint64_t timestampUs, std::string context,
                                                    const ProfilingSample& sample) {
  return MemoryTimelineEntry{timestampUs,
                             std::move(context),
                             static_cast<double>(sample.mlxActiveBytes) / kBytesPerMB,
                             static_cast<double>(sample.mlxCacheBytes) / kBytesPerMB,
                             static_cast<double>(sample.mlxPeakBytes) / kBytesPerMB,
                             static_cast<double>(sample.processFootprintBytes) / kBytesPerMB,
                             sample.cpuTimeSeconds,
                             sample.gpuUtilization};
}

void ProfilingSession::beginPhase(const std::string& name, ProfilingCategory category) {
  recordPhase(name, category, ProfilingPhase::begin, "begin:");
}

void ProfilingSession::endPhase(const std::string& name, ProfilingCategory category) {
  recordPhase(name, category, ProfilingPhase::end, "end:");
}

void ProfilingSession::recordPhase(const std::string& name, ProfilingCategory category, ProfilingPhase phase,
                                   const char* contextPrefix) {
  const auto timestamp = currentTimestampUsPublic();
  std::optional<ProfilingSample> sample;
  if (config.trackMemory) sample = sampler_();  // sampled before the lock is taken
  std::lock_guard guard(lock_);
  events_.push_back(event(name, category, phase, timestamp, sample));
  if (sample) memoryTimeline_.push_back(timelineEntry(timestamp, contextPrefix + name, *sample));
}

void ProfilingSession::recordStep(std::int64_t index, std::int64_t total, std::uint64_t durationUs,
                                  ProfilingCategory category) {
  const auto timestamp = currentTimestampUsPublic();
  const auto sample = sampler_();  // steps are always sampled
  const std::string counts = std::to_string(index) + "/" + std::to_string(total);
  auto step = event("Step " + counts, category, ProfilingPhase::complete, startBefore(timestamp, durationUs), sample);
  step.durationUs = durationUs;
  step.stepIndex = index;
  step.totalSteps = total;
  std::lock_guard guard(lock_);
  events_.push_back(std::move(step));
  memoryTimeline_.push_back(timelineEntry(timestamp, "step:" + counts, sample));
}

void ProfilingSession::recordComplete(const std::string& name, ProfilingCategory category, std::uint64_t durationUs) {
  const auto timestamp = currentTimestampUsPublic();
  auto span = ProfilingEvent::make(name, category, ProfilingPhase::complete, startBefore(timestamp, durationUs),
                                   durationUs);
  std::lock_guard guard(lock_);
  events_.push_back(std::move(span));
}

void ProfilingSession::addCounterEvent(const std::string& name, std::uint64_t timestampUs,
                                       std::map<std::string, double> values) {
  auto counter = ProfilingEvent::make(name, ProfilingCategory::custom, ProfilingPhase::counter, timestampUs,
                                      std::nullopt, threadId(ProfilingCategory::custom));
  std::lock_guard guard(lock_);
  events_.push_back(std::move(counter));
  counterValues_.push_back(CounterValue{name, timestampUs, std::move(values)});
}

std::vector<ProfilingEvent> ProfilingSession::getEvents() const {
  std::lock_guard guard(lock_);
  return events_;
}

std::vector<MemoryTimelineEntry> ProfilingSession::getMemoryTimeline() const {
  std::lock_guard guard(lock_);
  return memoryTimeline_;
}

std::vector<CounterValue> ProfilingSession::getCounterValues() const {
  std::lock_guard guard(lock_);
  return counterValues_;
}

}  // namespace tessary::profiler
