#include "App/DiagnosticCommands/Verbs/ResourceProbeVerb.h"

#include <gtest/gtest.h>

#include <regex>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"

namespace tessary::headless {
namespace {

TEST(ResourceProbeVerb, AMissingGeneratorSkipsItsBlocksAndTheSummaryStays) {
  const auto scheduler = ResourceScheduler::create();
  std::int64_t reading = 100 * 1048576;
  std::vector<double> pauses;
  ResourceProbeServices probe;
  probe.scheduler = scheduler.get();
  probe.footprint = [&] { return std::optional<std::int64_t>(reading += 1048576); };
  probe.embedderLabel = "Contextual embedding";
  probe.loadEmbedder = [] {};
  probe.embedWarmUp = [] {};
  probe.loadGenerator = [] { throw std::runtime_error("No on-device model available."); };
  probe.generate = [] { return Channel<std::string>::make(); };
  probe.pause = [&](double seconds) { pauses.push_back(seconds); };
  OutputCapture capture;
  runResourceProbe(probe);
  EXPECT_EQ(capture.out(),
            "baseline footprint: 101.0 MB\n\nEMBEDDING (Contextual embedding)\n"
            "  cycle 1: load +1.0 MB  evict 1.0 MB  retained 2.0 MB\n"
            "  cycle 2: load +1.0 MB  evict 1.0 MB  retained 2.0 MB\n"
            "  cycle 3: load +1.0 MB  evict 1.0 MB  retained 2.0 MB\n\n"
            "still resident: none\nevictions:      0\nfinal footprint:112.0 MB\n");
  EXPECT_EQ(capture.err(), "generation load failed: No on-device model available.\n"
                           "reload measurement failed: No on-device model available.\n"
                           "active-peak measurement failed: No on-device model available.\n"
                           "preemption measurement failed: No on-device model available.\n");
  EXPECT_EQ(pauses, (std::vector<double>{0.75, 0.75, 0.75}));
}

TEST(ResourceProbeVerb, EveryBlockWithALoadedGenerator) {
  const auto scheduler = ResourceScheduler::create();
  ResourceProbeServices probe;
  probe.scheduler = scheduler.get();
  probe.footprint = [] { return std::optional<std::int64_t>(200 * 1048576); };
  probe.loadEmbedder = [] {};
  probe.embedWarmUp = [] {};
  probe.loadGenerator = [] {};
  probe.generate = [] {
    auto pieces = Channel<std::string>::make();
    pieces->send("red\n");
    pieces->send("gréen 👋🏽");
    pieces->finish();
    return pieces;
  };
  probe.pause = [](double) {};
  OutputCapture capture;
  runResourceProbe(probe);
  const std::string out = std::regex_replace(capture.out(), std::regex("[0-9]+\\.[0-9] s"), "<t> s");
  EXPECT_NE(out.find("GENERATION (Gemma + MTP drafter)\n  load      +0.0 MB\n  evict     0.0 MB\n  retained  0.0 MB\n\n"
                     "GENERATOR RELOAD COST (what an idle eviction charges on the next use)\n  reload after evict   <t> s\n"
                     "  reload again         <t> s\n\nACTIVE PEAK (during generation, not at load)\n"
                     "  weights resident       200.0 MB\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  characters produced    11\n\n  after evict            200.0 MB\n\n"
                     "PREEMPTION OVERLAP (capture seizing while the generator is resident)\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  roles still resident       \n\nstill resident: none\n"), std::string::npos) << out;
  EXPECT_EQ(capture.err(), "");
}

}  // namespace
}  // namespace tessary::headless
