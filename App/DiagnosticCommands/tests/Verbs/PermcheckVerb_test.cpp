#include "App/DiagnosticCommands/Verbs/PermcheckVerb.h"

#include <gtest/gtest.h>

#include <map>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"

namespace tessary::headless {
namespace {

class FixedPermissions final : public shell::PermissionSystem {
 public:
  std::map<shell::PermissionCapability, shell::PermissionStatus> statuses;
  shell::PermissionStatus currentStatus(shell::PermissionCapability capability) override {
    const auto found = statuses.find(capability);
    return found == statuses.end() ? shell::PermissionStatus::notDetermined : found->second;
  }
  void request(shell::PermissionCapability) override { ADD_FAILURE() << "the check never asks"; }
  void openSettingsPane(shell::PermissionCapability) override { ADD_FAILURE(); }
};

TEST(PermcheckVerb, SixLinesOnlyGrantedCounts) {
  using C = shell::PermissionCapability;
  using S = shell::PermissionStatus;
  FixedPermissions system;
  system.statuses = {{C::microphone, S::granted}, {C::screenRecording, S::unknown}, {C::accessibility, S::granted},
                     {C::inputMonitoring, S::denied}, {C::calendar, S::restricted}};
  OutputCapture capture;
  runPermcheck(system);
  EXPECT_EQ(capture.out(),
            "Microphone          : ✓ granted\nScreen Recording    : ✗ not granted\n"
            "Accessibility       : ✓ granted\nInput Monitoring    : ✗ not granted\n"
            "Calendar            : ✗ not granted\nContacts            : ✗ not granted\n");
  EXPECT_EQ(capture.err(), "");
}

}  // namespace
}  // namespace tessary::headless
