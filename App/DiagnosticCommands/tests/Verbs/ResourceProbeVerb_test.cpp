#include "App/DiagnosticCommands/Verbs/ResourceProbeVerb.h"

#include <gtest/gtest.h>

#include <atomic>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "Core/Base/TessaryError.h"

namespace tessary::headless {
namespace {

constexpr std::int64_t MB = 1048576;

// A model of a role that weighs `weight` while loaded.
struct FakeModels {
  std::shared_ptr<ResourceScheduler> scheduler = ResourceScheduler::create();
  std::atomic<std::int64_t> base{100 * MB};
  std::atomic<bool> embedderLoaded{false}, generatorLoaded{false}, generating{false};
  bool generatorOnDisk = true;
  bool attempted = false;

  struct Resource final : ManagedResource {
    ResourceRole r;
    std::atomic<bool>* loaded;
    Resource(ResourceRole role, std::atomic<bool>* flag) : r(role), loaded(flag) {}
    ResourceRole role() const override { return r; }
    void unload() override { *loaded = false; }
  };

  FakeModels() {
    scheduler->registerResource(std::make_shared<Resource>(ResourceRole::embedding, &embedderLoaded));
    scheduler->registerResource(std::make_shared<Resource>(ResourceRole::generation, &generatorLoaded));
  }

  std::int64_t footprint() const {
    return base + (embedderLoaded ? 50 * MB : 0) + (generatorLoaded ? 2000 * MB : 0) + (generating ? 300 * MB : 0);
  }

  ResourceProbeServices services() {
    ResourceProbeServices s;
    s.scheduler = scheduler.get();
    s.footprint = [this] { return std::optional(footprint()); };
    s.embedderLabel = "Contextual embedding";
    s.embedderAttemptedLoad = [this] { return attempted && embedderLoaded; };
    s.loadEmbedder = [this] {
      attempted = true;
      embedderLoaded = true;
      scheduler->noteLoaded(ResourceRole::embedding);
    };
    s.embed = [](const std::string&) {};
    s.ensureGeneratorLoaded = [this] {
      if (!generatorOnDisk) throw TessaryError::notImplemented("The language model is not on this computer.");
      generatorLoaded = true;
      scheduler->noteLoaded(ResourceRole::generation);
    };
    s.generate = [this](const std::function<void(const std::string&)>& piece) {
      generating = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(120));
      piece("Red\n");
      piece("Green\nBlüe");
      generating = false;
    };
    s.pause = [](double) {};
    return s;
  }
};

TEST(ResourceProbeVerb, EveryBlockWithItsFigures) {
  FakeModels models;
  OutputCapture capture;
  runResourceProbe(models.services());
  EXPECT_EQ(capture.err(), "");
  EXPECT_EQ(capture.out(),
            "baseline footprint: 100.0 MB\n\n"
            "EMBEDDING (Contextual embedding)\n"
            "  cycle 1: load +50.0 MB  evict -50.0 MB  retained 0.0 MB\n"
            "  cycle 2: load +50.0 MB  evict -50.0 MB  retained 0.0 MB\n"
            "  cycle 3: load +50.0 MB  evict -50.0 MB  retained 0.0 MB\n\n"
            "GENERATION (Gemma + MTP drafter)\n  load      +2000.0 MB\n  evict     -2000.0 MB\n  retained  0.0 MB\n\n"
            "GENERATOR RELOAD COST (what an idle eviction charges on the next use)\n"
            "  reload after evict   0.0 s\n  reload again         0.0 s\n\n"
            "ACTIVE PEAK (during generation, not at load)\n"
            "  weights resident       2100.0 MB\n  peak while generating  2400.0 MB\n"
            "  generation adds        300.0 MB on top of the weights\n  characters produced    14\n\n"
            "  after evict            100.0 MB\n\n"
            "PREEMPTION OVERLAP (capture seizing while the generator is resident)\n"
            "  footprint with generator   2100.0 MB\n  footprint after seize      100.0 MB\n"
            "  freed by preemption        -2000.0 MB\n  roles still resident       \n\n"
            "still resident: none\nevictions:      " +
                std::to_string(models.scheduler->evictionCount()) + "\nfinal footprint:100.0 MB\n");
}

TEST(ResourceProbeVerb, AMissingGeneratorLeavesOnlyTheEmbedderAndTheSummary) {
  FakeModels models;
  models.generatorOnDisk = false;
  OutputCapture capture;
  runResourceProbe(models.services());
  const std::string why = "Not implemented: The language model is not on this computer.\n";
  EXPECT_EQ(capture.err(), "generation load failed: " + why + "reload measurement failed: " + why +
                               "active-peak measurement failed: " + why + "preemption measurement failed: " + why);
  const std::string out = capture.out();
  EXPECT_EQ(out.find("GENERATION"), std::string::npos);
  EXPECT_EQ(out.find("ACTIVE PEAK"), std::string::npos);
  EXPECT_TRUE(out.ends_with("still resident: none\nevictions:      3\nfinal footprint:100.0 MB\n")) << out;
}

TEST(ResourceProbeVerb, AnUnreadableFootprintEndsAtOnce) {
  FakeModels models;
  auto services = models.services();
  services.footprint = [] { return std::optional<std::int64_t>(); };
  OutputCapture capture;
  runResourceProbe(services);
  EXPECT_EQ(capture.out(), "");
  EXPECT_EQ(capture.err(), "could not read process footprint\n");
}

}  // namespace
}  // namespace tessary::headless
