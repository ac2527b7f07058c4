#include "Modes/Dictation/AppIdentities.h"

#include <array>

namespace tessary {
namespace {

using Names = std::string_view;

// Slack.
constexpr std::array<Names, 2> kSlackDesktop{"slack", "com.slack.Slack"};
constexpr std::array<Names, 2> kSlackClass{"slack", "Slack"};
constexpr std::array<Names, 1> kSlackProcess{"slack"};
// The desktop's own mail clients stand in for Mail.
constexpr std::array<Names, 6> kMailDesktop{"org.mozilla.Thunderbird", "thunderbird",
                                            "mozilla-thunderbird",     "org.gnome.Evolution",
                                            "org.gnome.Geary",         "org.kde.kmail2"};
constexpr std::array<Names, 7> kMailClass{"thunderbird", "Thunderbird", "evolution", "Evolution",
                                          "geary",       "Geary",       "kmail"};
constexpr std::array<Names, 5> kMailProcess{"thunderbird", "thunderbird-bin", "evolution", "geary", "kmail"};
// Outlook has no native Linux client; Prospect Mail is the Outlook desktop wrapper.
constexpr std::array<Names, 1> kOutlookDesktop{"prospect-mail"};
constexpr std::array<Names, 2> kOutlookClass{"prospect-mail", "Prospect Mail"};
constexpr std::array<Names, 1> kOutlookProcess{"prospect-mail"};
// Visual Studio Code.
constexpr std::array<Names, 3> kVSCodeDesktop{"code", "code-oss", "com.visualstudio.code"};
constexpr std::array<Names, 4> kVSCodeClass{"code", "Code", "code-oss", "Code - OSS"};
constexpr std::array<Names, 2> kVSCodeProcess{"code", "code-oss"};
// The desktop's own IDE stands in for Xcode.
constexpr std::array<Names, 1> kXcodeDesktop{"org.gnome.Builder"};
constexpr std::array<Names, 2> kXcodeClass{"gnome-builder", "Gnome-builder"};
constexpr std::array<Names, 1> kXcodeProcess{"gnome-builder"};
// Zed.
constexpr std::array<Names, 1> kZedDesktop{"dev.zed.Zed"};
constexpr std::array<Names, 2> kZedClass{"dev.zed.Zed", "Zed"};
constexpr std::array<Names, 2> kZedProcess{"zed", "zed-editor"};
// Third-party terminals stand in for iTerm2.
constexpr std::array<Names, 3> kITermDesktop{"kitty", "Alacritty", "org.wezfurlong.wezterm"};
constexpr std::array<Names, 4> kITermClass{"kitty", "Alacritty", "alacritty", "org.wezfurlong.wezterm"};
constexpr std::array<Names, 4> kITermProcess{"kitty", "alacritty", "wezterm", "wezterm-gui"};
// The desktop's own terminals stand in for Terminal.
constexpr std::array<Names, 4> kTerminalDesktop{"org.gnome.Terminal", "org.kde.konsole", "xfce4-terminal",
                                                "debian-xterm"};
constexpr std::array<Names, 7> kTerminalClass{"gnome-terminal-server", "Gnome-terminal", "konsole", "Konsole",
                                              "xfce4-terminal",        "Xfce4-terminal", "XTerm"};
constexpr std::array<Names, 4> kTerminalProcess{"gnome-terminal-server", "konsole", "xfce4-terminal",
                                                "xterm"};
// The desktop's own notes app stands in for Notes.
constexpr std::array<Names, 2> kNotesDesktop{"org.gnome.Notes", "org.kde.knotes"};
constexpr std::array<Names, 3> kNotesClass{"gnome-notes", "knotes", "Knotes"};
constexpr std::array<Names, 3> kNotesProcess{"gnome-notes", "bijiben", "knotes"};
// Obsidian.
constexpr std::array<Names, 2> kObsidianDesktop{"obsidian", "md.obsidian.Obsidian"};
constexpr std::array<Names, 2> kObsidianClass{"obsidian", "Obsidian"};
constexpr std::array<Names, 1> kObsidianProcess{"obsidian"};
// Notion has no native Linux client; notion-app is the packaged desktop wrapper.
constexpr std::array<Names, 1> kNotionDesktop{"notion-app"};
constexpr std::array<Names, 2> kNotionClass{"notion-app", "Notion"};
constexpr std::array<Names, 1> kNotionProcess{"notion-app"};

// The call applications and browsers that call detection names.
constexpr std::array<Names, 2> kZoomDesktop{"Zoom", "us.zoom.Zoom"};
constexpr std::array<Names, 1> kZoomClass{"zoom"};
constexpr std::array<Names, 3> kZoomProcess{"zoom", "ZoomLauncher", "zoom-client"};
// teams-for-linux is the maintained Teams desktop client.
constexpr std::array<Names, 2> kTeamsDesktop{"teams-for-linux", "com.github.IsmaelMartinez.teams_for_linux"};
constexpr std::array<Names, 1> kTeamsClass{"teams-for-linux"};
constexpr std::array<Names, 1> kTeamsProcess{"teams-for-linux"};
constexpr std::array<Names, 2> kTeamsClassicDesktop{"teams", "teams-insiders"};
constexpr std::array<Names, 1> kTeamsClassicClass{"Microsoft Teams - Preview"};
constexpr std::array<Names, 1> kTeamsClassicProcess{"teams"};
constexpr std::array<Names, 1> kWebexDesktop{"webex"};
constexpr std::array<Names, 1> kWebexClass{"Webex"};
constexpr std::array<Names, 2> kWebexProcess{"webex", "CiscoCollabHost"};
constexpr std::array<Names, 2> kDiscordDesktop{"discord", "com.discordapp.Discord"};
constexpr std::array<Names, 2> kDiscordClass{"discord", "Discord"};
constexpr std::array<Names, 2> kDiscordProcess{"Discord", "discord"};
// Chromium stands in for Chrome where Chrome is not installed.
constexpr std::array<Names, 5> kChromeDesktop{"google-chrome", "com.google.Chrome", "chromium", "org.chromium.Chromium",
                                              "chromium-browser"};
constexpr std::array<Names, 4> kChromeClass{"google-chrome", "Google-chrome", "chromium", "Chromium"};
constexpr std::array<Names, 3> kChromeProcess{"chrome", "chromium", "google-chrome"};
// The desktop's WebKit browser stands in for Safari.
constexpr std::array<Names, 1> kSafariDesktop{"org.gnome.Epiphany"};
constexpr std::array<Names, 2> kSafariClass{"epiphany", "Epiphany"};
constexpr std::array<Names, 1> kSafariProcess{"epiphany"};
constexpr std::array<Names, 3> kFirefoxDesktop{"firefox", "firefox-esr", "org.mozilla.firefox"};
constexpr std::array<Names, 5> kFirefoxClass{"firefox", "Firefox", "firefox-esr", "Firefox-esr", "Navigator"};
constexpr std::array<Names, 3> kFirefoxProcess{"firefox", "firefox-esr", "firefox-bin"};
constexpr std::array<Names, 2> kEdgeDesktop{"microsoft-edge", "com.microsoft.Edge"};
constexpr std::array<Names, 2> kEdgeClass{"microsoft-edge", "Microsoft-edge"};
constexpr std::array<Names, 1> kEdgeProcess{"msedge"};
constexpr std::array<Names, 2> kBraveDesktop{"brave-browser", "com.brave.Browser"};
constexpr std::array<Names, 2> kBraveClass{"brave-browser", "Brave-browser"};
constexpr std::array<Names, 1> kBraveProcess{"brave"};

// Drafts has no Linux counterpart: it is known only by its bundle identifier.
const std::array<AppIdentity, 12> kIdentities{{
    {"com.tinyspeck.slackmacgap", kSlackDesktop, kSlackClass, kSlackProcess},
    {"com.apple.mail", kMailDesktop, kMailClass, kMailProcess},
    {"com.microsoft.Outlook", kOutlookDesktop, kOutlookClass, kOutlookProcess},
    {"com.microsoft.VSCode", kVSCodeDesktop, kVSCodeClass, kVSCodeProcess},
    {"com.apple.dt.Xcode", kXcodeDesktop, kXcodeClass, kXcodeProcess},
    {"dev.zed.Zed", kZedDesktop, kZedClass, kZedProcess},
    {"com.googlecode.iterm2", kITermDesktop, kITermClass, kITermProcess},
    {"com.apple.Terminal", kTerminalDesktop, kTerminalClass, kTerminalProcess},
    {"com.apple.Notes", kNotesDesktop, kNotesClass, kNotesProcess},
    {"md.obsidian", kObsidianDesktop, kObsidianClass, kObsidianProcess},
    {"notion.id", kNotionDesktop, kNotionClass, kNotionProcess},
    {"com.agiletortoise.Drafts-OSX", {}, {}, {}},
}};

const std::array<AppIdentity, 10> kCallIdentities{{
    {"us.zoom.xos", kZoomDesktop, kZoomClass, kZoomProcess},
    {"com.microsoft.teams2", kTeamsDesktop, kTeamsClass, kTeamsProcess},
    {"com.microsoft.teams", kTeamsClassicDesktop, kTeamsClassicClass, kTeamsClassicProcess},
    {"com.cisco.webexmeetingsapp", kWebexDesktop, kWebexClass, kWebexProcess},
    {"com.hnc.Discord", kDiscordDesktop, kDiscordClass, kDiscordProcess},
    {"com.google.Chrome", kChromeDesktop, kChromeClass, kChromeProcess},
    {"com.apple.Safari", kSafariDesktop, kSafariClass, kSafariProcess},
    {"org.mozilla.firefox", kFirefoxDesktop, kFirefoxClass, kFirefoxProcess},
    {"com.microsoft.edgemac", kEdgeDesktop, kEdgeClass, kEdgeProcess},
    {"com.brave.Browser", kBraveDesktop, kBraveClass, kBraveProcess},
}};

bool contains(std::span<const std::string_view> names, std::string_view name) {
  for (std::string_view candidate : names)
    if (candidate == name) return true;
  return false;
}

}  // namespace

std::span<const AppIdentity> knownAppIdentities() {
  return kIdentities;
}

std::span<const AppIdentity> callAppIdentities() {
  return kCallIdentities;
}

std::optional<std::string_view> bundleIDForAppIdentity(std::string_view identity) {
  if (identity.empty()) return std::nullopt;
  const std::span<const AppIdentity> tables[] = {kIdentities, kCallIdentities};
  for (const auto& table : tables)
    for (const AppIdentity& app : table)
      if (app.bundleID == identity) return app.bundleID;
  constexpr std::string_view kDesktopSuffix = ".desktop";
  std::string_view desktopID = identity;
  if (desktopID.ends_with(kDesktopSuffix)) desktopID.remove_suffix(kDesktopSuffix.size());
  for (const auto& table : tables)
    for (const AppIdentity& app : table)
      if (contains(app.desktopFileIDs, desktopID)) return app.bundleID;
  for (const auto& table : tables)
    for (const AppIdentity& app : table)
      if (contains(app.windowClasses, identity) || contains(app.processNames, identity)) return app.bundleID;
  return std::nullopt;
}

}  // namespace tessary
