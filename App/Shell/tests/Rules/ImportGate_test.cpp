#include "App/Shell/Rules/ImportGate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

namespace tessary::shell {
namespace {

struct GateFixture {
  bool knownReady = false;
  bool assetsReady = true;
  int readinessReads = 0;
  int modelsNeeded = 0;

  ImportGatePorts ports() {
    ImportGatePorts p;
    p.requiredModelsKnownReady = [this] { return knownReady; };
    p.setRequiredModelsKnownReady = [this](bool ready) { knownReady = ready; };
    p.requiredAssetsReady = [this] {
      ++readinessReads;
      return assetsReady;
    };
    p.showModelsNeeded = [this] { ++modelsNeeded; };
    p.isImportable = [](const std::filesystem::path& file) {
      std::string ext = file.extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
      return std::set<std::string>{".wav", ".mp3", ".m4a", ".mp4", ".mov", ".aiff"}.contains(ext);
    };
    return p;
  }
};

TEST(ImportGate, FilesAreCheckedOnceTheModelsAreThere) {
  GateFixture gate;
  const auto ports = gate.ports();
  EXPECT_EQ(importGate(std::nullopt, ports).kind, ImportGateResult::Kind::allowed);
  EXPECT_EQ(importGate(std::filesystem::path("/in/MEETING.WAV"), ports).kind, ImportGateResult::Kind::allowed);
  EXPECT_EQ(importGate(std::filesystem::path("/in/notes.pdf"), ports),
            (ImportGateResult{ImportGateResult::Kind::refused,
                              "“notes.pdf” isn’t an audio or video recording, so there was nothing to import."}));
  EXPECT_EQ(importGate(std::filesystem::path("/in/recording"), ports).kind, ImportGateResult::Kind::refused);
  EXPECT_EQ(gate.readinessReads, 1) << "once the models were found, later gates skip the read";
}

TEST(ImportGate, MissingModelsStopEvenAValidRecording) {
  GateFixture gate;
  gate.assetsReady = false;
  const auto ports = gate.ports();
  EXPECT_EQ(importGate(std::filesystem::path("/in/call.mp3"), ports),
            (ImportGateResult{ImportGateResult::Kind::modelsMissing, {}}));
  EXPECT_EQ(gate.modelsNeeded, 1);
  EXPECT_FALSE(gate.knownReady);
  gate.assetsReady = true;
  EXPECT_EQ(importGate(std::filesystem::path("/in/call.mp3"), ports).kind, ImportGateResult::Kind::allowed);
  EXPECT_TRUE(gate.knownReady);
}

}  // namespace
}  // namespace tessary::shell
