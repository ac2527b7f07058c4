#include "App/Shell/Rules/PermissionCapability.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

namespace tessary::shell {
namespace {
namespace fs = std::filesystem;
using C = PermissionCapability;
using S = PermissionStatus;

struct FakeSystem : PermissionSystem {
  std::map<C, S> status;
  std::vector<std::string> calls;
  S currentStatus(C c) override { return status.count(c) ? status[c] : S::unknown; }
  void request(C c) override { calls.push_back("request " + std::string(rawValue(c))); }
  void openSettingsPane(C c) override { calls.push_back("open " + std::string(rawValue(c))); }
};

class PermissionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = fs::temp_directory_path() / ("tessary-perms-" + std::to_string(::getpid()) + ".json");
    fs::remove(path_);
  }
  void TearDown() override {
    fs::remove(path_);
    fs::remove(path_.string() + ".lock");
  }
  fs::path path_;
};

TEST_F(PermissionsTest, RawValuesPanesAndStatusTexts) {
  EXPECT_EQ(allPermissionCapabilities().size(), 6u);
  EXPECT_EQ(permissionCapabilityFromRawValue("inputMonitoring"), C::inputMonitoring);
  EXPECT_EQ(permissionCapabilityFromRawValue("InputMonitoring"), std::nullopt);
  EXPECT_EQ(paneName(C::screenRecording), "Screen & System Audio Recording");
  EXPECT_EQ(requestedKey(C::accessibility), "permissions.requested.accessibility");
  const std::pair<S, const char*> texts[] = {{S::granted, "Granted"},
                                             {S::notDetermined, "Not requested"},
                                             {S::denied, "Not granted"},
                                             {S::restricted, "Restricted by policy"},
                                             {S::unknown, "Unknown"}};
  for (const auto& [status, text] : texts) EXPECT_EQ(statusText(status, false), text);
  EXPECT_EQ(statusText(S::granted, true), "Needs reset");
}

TEST_F(PermissionsTest, ResetIsNeededFiveSecondsAfterARequestThatChangedNothing) {
  FakeSystem system;
  platform::PreferencesFile preferences(path_);
  double now = 1000;
  Permissions permissions(system, preferences, [&] { return now; });
  system.status[C::accessibility] = S::notDetermined;
  system.status[C::microphone] = S::denied;

  permissions.request(C::accessibility);
  permissions.request(C::microphone);
  EXPECT_EQ(requestedAt(C::accessibility, preferences), 1000);
  EXPECT_EQ(requestedAt(C::microphone, preferences), std::nullopt);  // records no time

  now = 1004;
  EXPECT_EQ(permissions.statusText(C::accessibility), "Not requested");
  now = 1005;
  EXPECT_EQ(permissions.statusText(C::accessibility), "Needs reset");
  const auto advice = permissions.staleEntryAdviceIfNeeded(C::accessibility);
  ASSERT_TRUE(advice);
  EXPECT_EQ(*advice,
            "This computer still isn't letting Tessary use Accessibility. In Settings › Accessibility, select Tessary — "
            "even if it's switched on — and click − to remove it. Then click Fix in Settings again and switch "
            "Tessary on. An old entry from a different copy of the app blocks this one.");
  EXPECT_EQ(permissions.statusText(C::microphone), "Not granted");
  system.status[C::accessibility] = S::granted;
  EXPECT_EQ(permissions.statusText(C::accessibility), "Granted");

  preferences.set(requestedKey(C::screenRecording), "yesterday");  // not a number: no request
  system.status[C::screenRecording] = S::denied;
  EXPECT_FALSE(permissions.needsReset(C::screenRecording));
}

TEST_F(PermissionsTest, FixInSettingsAsksOpensOrBoth) {
  FakeSystem system;
  platform::PreferencesFile preferences(path_);
  double now = 100;
  Permissions permissions(system, preferences, [&] { return now; });

  system.status[C::microphone] = S::granted;
  permissions.fixInSettings(C::microphone);
  system.status[C::contacts] = S::notDetermined;
  permissions.fixInSettings(C::contacts);
  system.status[C::inputMonitoring] = S::denied;
  permissions.request(C::inputMonitoring);
  now = 200;
  permissions.fixInSettings(C::inputMonitoring);
  EXPECT_EQ(system.calls, (std::vector<std::string>{"open microphone", "request contacts", "request inputMonitoring",
                                                    "request inputMonitoring", "open inputMonitoring"}));
  EXPECT_EQ(requestedAt(C::inputMonitoring, preferences), 200);
}

}  // namespace
}  // namespace tessary::shell
