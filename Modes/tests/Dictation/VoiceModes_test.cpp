#include "Modes/Dictation/VoiceModes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Golden.h"
#include "Modes/Dictation/AppIdentities.h"
#include "Modes/Dictation/ModeRegistry.h"

namespace tessary {
namespace {

using dictation::testing::golden;

TEST(VoiceModes, PromptsMatchTheirExactTexts) {
  EXPECT_EQ(VoiceModes::cleanupContract(), golden("cleanup_contract.txt"));
  EXPECT_EQ(VoiceModes::clean().prompt, golden("cleanup_contract.txt"));
  EXPECT_EQ(VoiceModes::raw().prompt, "");
  EXPECT_EQ(VoiceModes::slack().prompt, golden("mode_slack.txt"));
  EXPECT_EQ(VoiceModes::email().prompt, golden("mode_email.txt"));
  EXPECT_EQ(VoiceModes::code().prompt, golden("mode_code.txt"));
  EXPECT_EQ(VoiceModes::notes().prompt, golden("mode_notes.txt"));
}

TEST(VoiceModes, ContractShape) {
  const std::string contract(VoiceModes::cleanupContract());
  EXPECT_EQ(std::count(contract.begin(), contract.end(), '\n'), 49);  // 50 lines, no final break
  EXPECT_NE(contract.back(), '\n');
  EXPECT_TRUE(contract.starts_with("You are Tessary's dictation formatter."));
  EXPECT_TRUE(contract.ends_with(" by Thursday."));
}

TEST(VoiceModes, TheSixModesInOrder) {
  struct Expected {
    const char* id;
    const char* name;
    std::vector<std::string> triggerApps;
  };
  const std::vector<Expected> expected{
      {"mode_clean", "Clean", {}},
      {"mode_raw", "Raw", {}},
      {"mode_slack", "Slack", {"com.tinyspeck.slackmacgap"}},
      {"mode_email", "Email", {"com.apple.mail", "com.microsoft.Outlook"}},
      {"mode_code",
       "Code",
       {"com.microsoft.VSCode", "com.apple.dt.Xcode", "dev.zed.Zed", "com.googlecode.iterm2",
        "com.apple.Terminal"}},
      {"mode_notes",
       "Notes",
       {"com.apple.Notes", "md.obsidian", "notion.id", "com.agiletortoise.Drafts-OSX"}},
  };
  const std::vector<Template>& all = VoiceModes::all();
  ASSERT_EQ(all.size(), expected.size());
  for (std::size_t k = 0; k < all.size(); ++k) {
    SCOPED_TRACE(expected[k].id);
    EXPECT_EQ(all[k].id, expected[k].id);
    EXPECT_EQ(all[k].name, expected[k].name);
    EXPECT_EQ(all[k].triggerApps, expected[k].triggerApps);
    EXPECT_EQ(all[k].kind, TemplateKind::voiceMode());
    EXPECT_EQ(all[k].output, OutputBehavior::insert);
    EXPECT_EQ(all[k].hotkey, std::nullopt);
  }
  EXPECT_EQ(ModeRegistry::defaultBuiltIns(), all);
  EXPECT_EQ(ModeRegistry::fallback(), VoiceModes::clean());
  EXPECT_EQ(ModeRegistry::raw(), VoiceModes::raw());
}

TEST(VoiceModes, DisplayNamesAndModelBacking) {
  for (const char* polished : {"Clean", "Basic Clean", "Basic clean"})
    EXPECT_EQ(VoiceModes::displayName(polished), "Polish") << polished;
  for (const char* unchanged : {"clean", "Email", "basic clean", ""})
    EXPECT_EQ(VoiceModes::displayName(unchanged), unchanged) << unchanged;

  for (const char* raw : {"Raw", "raw", "RAW"}) EXPECT_FALSE(VoiceModes::isModelBacked(raw)) << raw;
  for (const char* backed : {"Clean", "Notes", "", "Raw mode", "Unknown"})
    EXPECT_TRUE(VoiceModes::isModelBacked(backed)) << backed;
}

TEST(ModeRegistry, PicksTheModeForAnApplication) {
  const ModeRegistry registry{ModeRegistry::defaultBuiltIns()};
  const std::vector<std::pair<std::string, std::string>> cases{
      {"com.apple.mail", "mode_email"},
      {"com.microsoft.Outlook", "mode_email"},
      {"com.apple.Terminal", "mode_code"},
      {"com.apple.dt.Xcode", "mode_code"},
      {"md.obsidian", "mode_notes"},
      {"com.tinyspeck.slackmacgap", "mode_slack"},
      {"com.apple.Mail", "mode_clean"},  // comparisons are case-sensitive
      {"", "mode_clean"},
      {"org.example.Unknown", "mode_clean"},
      // Linux identities of the same applications.
      {"slack.desktop", "mode_slack"},
      {"org.mozilla.Thunderbird.desktop", "mode_email"},
      {"thunderbird", "mode_email"},
      {"Code", "mode_code"},
      {"gnome-terminal-server", "mode_code"},
      {"org.gnome.Terminal", "mode_code"},
      {"kitty", "mode_code"},
      {"obsidian", "mode_notes"},
      {"md.obsidian.Obsidian.desktop", "mode_notes"},
      {"firefox", "mode_clean"},
  };
  for (const auto& [app, modeID] : cases) EXPECT_EQ(registry.mode(app).id, modeID) << app;
}

TEST(ModeRegistry, FirstTemplateNamingTheAppWins) {
  Template first = VoiceModes::notes();
  first.id = "mode_first";
  first.triggerApps = {"org.example.Editor", "com.apple.mail"};
  const ModeRegistry registry{{VoiceModes::clean(), first, VoiceModes::email()}};
  EXPECT_EQ(registry.mode("com.apple.mail").id, "mode_first");
  EXPECT_EQ(registry.mode("thunderbird").id, "mode_first");
  // Modes missing from the registry are not chosen.
  EXPECT_EQ(registry.mode("com.apple.Terminal").id, "mode_clean");
  EXPECT_EQ(ModeRegistry{{}}.mode("com.apple.mail").id, "mode_clean");
}

TEST(AppIdentities, EveryLinuxNameMapsToOneTriggerApp) {
  std::vector<std::string> triggerApps;
  for (const Template& mode : VoiceModes::all())
    triggerApps.insert(triggerApps.end(), mode.triggerApps.begin(), mode.triggerApps.end());
  for (const AppIdentity& app : knownAppIdentities()) {
    EXPECT_NE(std::find(triggerApps.begin(), triggerApps.end(), app.bundleID), triggerApps.end())
        << app.bundleID;
    EXPECT_EQ(bundleIDForAppIdentity(app.bundleID), app.bundleID);
    for (auto names : {app.desktopFileIDs, app.windowClasses, app.processNames})
      for (std::string_view name : names) EXPECT_EQ(bundleIDForAppIdentity(name), app.bundleID) << name;
  }
  EXPECT_EQ(bundleIDForAppIdentity(""), std::nullopt);
  EXPECT_EQ(bundleIDForAppIdentity(".desktop"), std::nullopt);
}

}  // namespace
}  // namespace tessary
