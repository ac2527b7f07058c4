#include "App/LiveMeeting/Calls/MicCaptureProcesses.h"

#include <gtest/gtest.h>

#include <map>

namespace tessary::live {
namespace {

using namespace MicCaptureProcesses;
using Names = std::vector<std::string>;

class ScriptedProbe final : public CaptureProbe {
 public:
  bool defaultInputLive() override { return live; }
  std::optional<std::vector<Process>> capturing() override { return processes; }
  std::vector<RunningApp> runningApps() override { return running; }
  std::optional<std::int32_t> parentPID(std::int32_t pid) override {
    if (auto found = parents.find(pid); found != parents.end()) return found->second;
    return std::nullopt;
  }
  std::int32_t ownPID() override { return 100; }
  std::string ownBundleID() override { return "ai.brakwell.tessary"; }

  bool live = false;
  std::optional<std::vector<Process>> processes = std::vector<Process>{};
  std::vector<RunningApp> running;
  std::map<std::int32_t, std::int32_t> parents;
};

TEST(MicCaptureProcessesTest, AttributionRulesInOrder) {
  const Names safari{"com.apple.Safari", "com.google.Chrome"};
  EXPECT_EQ(attribute("org.example.App", true, "x", safari), "org.example.App");
  EXPECT_EQ(attribute("helper", false, "org.mozilla.firefox", safari), "org.mozilla.firefox");
  EXPECT_EQ(attribute(std::nullopt, false, std::nullopt, safari), std::nullopt);
  EXPECT_EQ(attribute("pipewire", false, std::nullopt, safari), std::nullopt);
  EXPECT_EQ(attribute("com.apple.audio.coreaudiod", false, std::nullopt, safari), std::nullopt);
  EXPECT_EQ(attribute("com.apple.avconferenced", false, std::nullopt, safari), "com.apple.FaceTime");
  EXPECT_EQ(attribute("com.apple.WebKit.GPU", false, std::nullopt, safari), "com.apple.Safari");
  EXPECT_EQ(attribute("com.apple.WebKit.GPU", false, std::nullopt, {}), "com.apple.WebKit.GPU");
  EXPECT_EQ(attribute("com.google.Chrome.helper.Renderer", false, std::nullopt, safari), "com.google.Chrome");
  EXPECT_EQ(attribute("com.example.Helpers", false, std::nullopt, {}), "com.example");
  EXPECT_EQ(helperOwner("helper.x"), std::nullopt);
  EXPECT_EQ(helperOwner("org.plain"), std::nullopt);
}

TEST(MicCaptureProcessesTest, SnapshotNamesEachApplicationOnce) {
  ScriptedProbe probe;
  EXPECT_EQ(snapshot(probe), (MicCaptureSnapshot{false, Names{}, 0}));

  probe.processes = std::vector<Process>{{100, std::nullopt}};
  probe.live = true;
  EXPECT_EQ(snapshot(probe), (MicCaptureSnapshot{true, Names{}, 0}));  // only ourselves

  probe.running = {{10, "org.mozilla.firefox", "Firefox", true}, {11, "org.mozilla.firefox", "Firefox", true}};
  probe.parents = {{20, 15}, {15, 10}};
  probe.processes = std::vector<Process>{{20, "audio-service"}, {11, std::nullopt}, {30, "ORG.MOZILLA.FIREFOX"}};
  probe.live = false;
  EXPECT_EQ(snapshot(probe), (MicCaptureSnapshot{true, Names{"org.mozilla.firefox"}, 0}));

  probe.processes = std::vector<Process>{{-1, "pipewire"}};
  probe.live = true;
  EXPECT_EQ(snapshot(probe), (MicCaptureSnapshot{true, std::nullopt, 1}));
  probe.live = false;
  EXPECT_EQ(snapshot(probe), (MicCaptureSnapshot{false, std::nullopt, 1}));

  probe.processes = std::nullopt;
  probe.live = true;
  EXPECT_EQ(snapshot(probe), (MicCaptureSnapshot{true, std::nullopt, 0}));
}

}  // namespace
}  // namespace tessary::live
