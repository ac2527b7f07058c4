#include "App/DiagnosticCommands/Verbs/ResourceProbeVerb.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/DiagnosticCommands/Support/PrintfFormat.h"
#include "App/Dictation/PeakSampler.h"
#include "Pipelines/Ports/ErrorDescription.h"
#include "Core/Text/Text.h"

namespace tessary::headless {
namespace {

std::string megabytes(std::int64_t bytes) {
  return formatted("%.1f MB", {static_cast<double>(bytes) / 1048576.0});
}

std::string roleList(const ResourceRoleSet& roles) {
  auto names = dictation::roleNames(roles);
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const auto& name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class Probe {
 public:
  explicit Probe(const ResourceProbeServices& services) : s_(services), scheduler_(*services.scheduler) {}

  std::int64_t footprint() const { return s_.footprint().value_or(0); }

  // Loads the generator; on failure writes the block's line and says so.
  bool loaded(const std::string& failureLabel) const {
    try {
      s_.ensureGeneratorLoaded();
      return true;
    } catch (...) {
      writeErr(failureLabel + plainDescription(std::current_exception()) + "\n");
      return false;
    }
  }

  void embedding() const {
    writeOut("EMBEDDING (" + s_.embedderLabel + ")\n");
    for (int cycle = 1; cycle <= 3; ++cycle) {
      const auto before = footprint();
      if (!s_.embedderAttemptedLoad())
        scheduler_.withLease(ResourcePhase::retrieval, [&](const ResourceScheduler::Lease&) { s_.loadEmbedder(); });
      s_.embed("resource probe warm-up sentence");
      const auto loadedFootprint = footprint();
      scheduler_.evict(ResourceRole::embedding);
      s_.pause(0.75);
      const auto after = footprint();
      writeOut("  cycle " + std::to_string(cycle) + ": load +" + megabytes(loadedFootprint - before) + "  evict " +
               megabytes(after - loadedFootprint) + "  retained " + megabytes(after - before) + "\n");
    }
    writeOut("\n");
  }

  void generation() const {
    const auto before = footprint();
    if (!loaded("generation load failed: ")) return;
    const auto loadedFootprint = footprint();
    scheduler_.evict(ResourceRole::generation);
    s_.pause(1.5);
    const auto after = footprint();
    writeOut("GENERATION (Gemma + MTP drafter)\n  load      +" + megabytes(loadedFootprint - before) + "\n  evict     " +
             megabytes(after - loadedFootprint) + "\n  retained  " + megabytes(after - before) + "\n\n");
  }

  void reloadCost() const {
    auto start = std::chrono::steady_clock::now();
    if (!loaded("reload measurement failed: ")) return;
    const double first = secondsSince(start);
    scheduler_.evict(ResourceRole::generation);
    start = std::chrono::steady_clock::now();
    if (!loaded("reload measurement failed: ")) return;
    const double second = secondsSince(start);
    writeOut(formatted("GENERATOR RELOAD COST (what an idle eviction charges on the next use)\n"
                       "  reload after evict   %.1f s\n  reload again         %.1f s\n\n",
                       {first, second}));
    scheduler_.evict(ResourceRole::generation);
  }

  void activePeak() const {
    if (!loaded("active-peak measurement failed: ")) return;
    const auto weights = footprint();
    dictation::PeakSampler sampler(s_.footprint);
    std::jthread sampling([&sampler](std::stop_token stop) { sampler.run(stop); });
    std::size_t characters = 0;
    try {
      s_.generate([&](const std::string& piece) { characters += text::graphemeCount(piece); });
    } catch (...) {
      sampling.request_stop();
      writeErr("active-peak measurement failed: " + plainDescription(std::current_exception()) + "\n");
      return;
    }
    sampling.request_stop();
    const auto peak = sampler.peak();
    writeOut("ACTIVE PEAK (during generation, not at load)\n  weights resident       " + megabytes(weights) +
             "\n  peak while generating  " + megabytes(peak) + "\n  generation adds        " +
             megabytes(peak - weights) + " on top of the weights\n  characters produced    " +
             std::to_string(characters) + "\n\n");
    scheduler_.evict(ResourceRole::generation);
    s_.pause(1.2);
    writeOut("  after evict            " + megabytes(footprint()) + "\n\n");
  }

  void preemption() const {
    if (!loaded("preemption measurement failed: ")) return;
    const auto withGenerator = footprint();
    const auto lease = scheduler_.seizeLease(ResourcePhase::capture);
    s_.pause(1.5);
    const auto afterSeize = footprint();
    const auto resident = scheduler_.residentRoles();
    writeOut("PREEMPTION OVERLAP (capture seizing while the generator is resident)\n  footprint with generator   " +
             megabytes(withGenerator) + "\n  footprint after seize      " + megabytes(afterSeize) +
             "\n  freed by preemption        " + megabytes(afterSeize - withGenerator) +
             "\n  roles still resident       " + roleList(resident) + "\n\n");
    scheduler_.releaseLease(lease);
  }

  void summary() const {
    const auto resident = scheduler_.residentRoles();
    writeOut("still resident: " + (resident.empty() ? std::string("none") : roleList(resident)) +
             "\nevictions:      " + std::to_string(scheduler_.evictionCount()) + "\nfinal footprint:" +
             megabytes(footprint()) + "\n");
  }

 private:
  const ResourceProbeServices& s_;
  ResourceScheduler& scheduler_;
};

}  // namespace

void runResourceProbe(const ResourceProbeServices& services) {
  const auto baseline = services.footprint();
  if (!baseline) {
    writeErr("could not read process footprint\n");
    return;
  }
  writeOut("baseline footprint: " + megabytes(*baseline) + "\n\n");
  const Probe probe(services);
  probe.embedding();
  probe.generation();
  probe.reloadCost();
  probe.activePeak();
  probe.preemption();
  probe.summary();
}

}  // namespace tessary::headless
