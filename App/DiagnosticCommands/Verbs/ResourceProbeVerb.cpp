#include "App/DiagnosticCommands/Verbs/ResourceProbeVerb.h"

#include <chrono>
#include <thread>

#include "App/Dictation/PeakSampler.h"
#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/DiagnosticCommands/Support/PrintfFormat.h"
#include "Core/Text/Text.h"
#include "Pipelines/Ports/ErrorDescription.h"

namespace tessary::headless {
namespace {

std::string mb(std::int64_t bytes) { return formatted("%.1f MB", {static_cast<double>(bytes) / 1048576.0}); }

std::string seconds(std::chrono::steady_clock::time_point start) {
  return formatted("%.1f s", {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()});
}

std::string roleList(const ResourceRoleSet& roles) {
  std::string out;
  for (const auto& name : dictation::roleNames(roles)) out += (out.empty() ? "" : ", ") + name;
  return out;
}

// Runs `body`; on a failure writes "<what> failed: <error>" and answers false.
template <class Body>
bool attempt(const char* what, Body&& body) {
  try {
    body();
    return true;
  } catch (...) {
    writeErr(std::string(what) + " failed: " + plainDescription(std::current_exception()) + "\n");
    return false;
  }
}

}  // namespace

void runResourceProbe(const ResourceProbeServices& p) {
  const auto start = p.footprint();
  if (!start) {
    writeErr("could not read process footprint\n");
    return;
  }
  const auto now = [&] { return p.footprint().value_or(0); };
  auto& scheduler = *p.scheduler;
  writeOut("baseline footprint: " + mb(*start) + "\n\n");

  writeOut("EMBEDDING (" + p.embedderLabel + ")\n");
  for (int cycle = 1; cycle <= 3; ++cycle) {
    const auto before = now();
    p.loadEmbedder();
    p.embedWarmUp();
    const auto loaded = now();
    scheduler.evict(ResourceRole::embedding);
    p.pause(0.75);
    const auto after = now();
    writeOut("  cycle " + std::to_string(cycle) + ": load +" + mb(loaded - before) + "  evict " + mb(after - loaded) +
             "  retained " + mb(after - before) + "\n");
  }
  writeOut("\n");

  {
    const auto before = now();
    if (attempt("generation load", p.loadGenerator)) {
      const auto loaded = now();
      scheduler.evict(ResourceRole::generation);
      p.pause(1.5);
      const auto after = now();
      writeOut("GENERATION (Gemma + MTP drafter)\n  load      +" + mb(loaded - before) + "\n  evict     " +
               mb(after - loaded) + "\n  retained  " + mb(after - before) + "\n\n");
    }
  }

  [&] {
    auto started = std::chrono::steady_clock::now();
    if (!attempt("reload measurement", p.loadGenerator)) return;
    const std::string first = seconds(started);
    scheduler.evict(ResourceRole::generation);
    started = std::chrono::steady_clock::now();
    if (!attempt("reload measurement", p.loadGenerator)) return;
    const std::string second = seconds(started);
    writeOut("GENERATOR RELOAD COST (what an idle eviction charges on the next use)\n  reload after evict   " + first +
             "\n  reload again         " + second + "\n\n");
    scheduler.evict(ResourceRole::generation);
  }();

  [&] {
    if (!attempt("active-peak measurement", p.loadGenerator)) return;
    const auto weights = now();
    dictation::PeakSampler sampler([&] { return p.footprint(); });
    std::jthread sampling([&](std::stop_token stop) { sampler.run(stop); });
    std::int64_t characters = 0;
    const bool generated = attempt("active-peak measurement", [&] {
      const auto pieces = p.generate();
      while (auto piece = pieces->next()) characters += static_cast<std::int64_t>(text::graphemeCount(*piece));
    });
    sampling.request_stop();
    const auto peak = sampler.peak();
    if (!generated) return;
    writeOut("ACTIVE PEAK (during generation, not at load)\n  weights resident       " + mb(weights) +
             "\n  peak while generating  " + mb(peak) + "\n  generation adds        " + mb(peak - weights) +
             " on top of the weights\n  characters produced    " + std::to_string(characters) + "\n\n");
    scheduler.evict(ResourceRole::generation);
    p.pause(1.2);
    writeOut("  after evict            " + mb(now()) + "\n\n");
  }();

  [&] {
    if (!attempt("preemption measurement", p.loadGenerator)) return;
    const auto withGenerator = now();
    const auto lease = scheduler.seizeLease(ResourcePhase::capture);
    p.pause(1.5);
    const auto afterSeize = now();
    const auto resident = scheduler.residentRoles();
    writeOut("PREEMPTION OVERLAP (capture seizing while the generator is resident)\n  footprint with generator   " +
             mb(withGenerator) + "\n  footprint after seize      " + mb(afterSeize) + "\n  freed by preemption        " +
             mb(afterSeize - withGenerator) + "\n  roles still resident       " + roleList(resident) + "\n\n");
    scheduler.releaseLease(lease);
  }();

  const auto resident = scheduler.residentRoles();
  writeOut("still resident: " + (resident.empty() ? std::string("none") : roleList(resident)) +
           "\nevictions:      " + std::to_string(scheduler.evictionCount()) + "\nfinal footprint:" + mb(now()) + "\n");
}

}  // namespace tessary::headless
