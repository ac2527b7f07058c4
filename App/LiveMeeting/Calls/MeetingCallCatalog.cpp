#include "App/LiveMeeting/Calls/MeetingCallCatalog.h"

#include "App/Calendar/Records/JoinLinks.h"
#include "Core/Text/Regex.h"
#include "Core/Text/Text.h"

namespace tessary::live::MeetingCallCatalog {
namespace {

struct Named {
  std::string_view bundleID;
  std::string_view name;
};

const Named kBrowsers[] = {
    {"com.google.Chrome", "Google Chrome"},   {"com.apple.Safari", "Safari"},
    {"org.mozilla.firefox", "Firefox"},       {"com.microsoft.edgemac", "Microsoft Edge"},
    {"company.thebrowser.Browser", "Arc"},    {"com.brave.Browser", "Brave Browser"},
};

const std::string_view kLegacyCallApps[] = {
    "us.zoom.xos",      "com.microsoft.teams2",      "com.microsoft.teams", "com.apple.FaceTime",
    "com.cisco.webexmeetingsapp", "com.hnc.Discord", "com.tinyspeck.slackmacgap", "com.google.Chrome",
    "com.apple.Safari", "org.mozilla.firefox",       "com.microsoft.edgemac"};

// The services of the shared conferencing-host table, row for row.
const std::string_view kLinkServices[] = {"Zoom",  "Google Meet", "Microsoft Teams", "Microsoft Teams",
                                          "Webex", "Whereby",     "Jitsi Meet",      "Amazon Chime",
                                          "GoTo Meeting", "BlueJeans"};

struct TitleRule {
  std::string service;
  text::Regex expression;
};

const std::vector<TitleRule>& titleRules() {
  static const std::vector<TitleRule> rules = [] {
    const std::string lead = R"((?:^(?:\(\d+\)\s*)?|\s[-–—|·•]\s))";
    const std::string trail = R"((?:$|\s[-–—|·•]\s))";
    const std::pair<std::string, std::string> patterns[] = {
        {"Google Meet", R"(^(?:\(\d+\)\s*)?Meet\s[-–—:]\s[a-z]{3}-[a-z]{4}-[a-z]{3}(?![a-z0-9-]))"},
        {"Google Meet", lead + "Google Meet" + trail},
        {"Zoom", lead + "Zoom (?:Meetings?|Webinars?|Workplace)" + trail},
        {"Microsoft Teams", lead + R"(Microsoft Teams(?: \((?:work or school|free)\)| classic)?)" + trail},
        {"Webex", lead + "(?:Cisco )?Webex(?: Meetings?)?" + trail},
        {"Jitsi Meet", lead + "Jitsi Meet" + trail},
        {"Whereby", lead + "Whereby" + trail},
        {"GoTo Meeting", lead + "GoTo ?Meeting" + trail},
        {"Amazon Chime", lead + "Amazon Chime" + trail},
    };
    std::vector<TitleRule> compiled;
    for (const auto& [service, pattern] : patterns) {
      try {
        compiled.push_back({service, text::Regex(pattern, {.caseInsensitive = true})});
      } catch (const text::RegexError&) {
        // A rule that does not compile is left out.
      }
    }
    return compiled;
  }();
  return rules;
}

std::string lower(std::string_view text) { return text::lowercased(text); }

template <class Map>
auto lookup(const Map& map, const std::string& key) -> const typename Map::mapped_type* {
  if (auto exact = map.find(key); exact != map.end()) return &exact->second;
  const std::string wanted = lower(key);
  for (const auto& [candidate, value] : map) {
    if (lower(candidate) == wanted) return &value;
  }
  return nullptr;
}

}  // namespace

const std::vector<DedicatedApp>& dedicatedApps() {
  static const std::vector<DedicatedApp> apps{
      {"us.zoom.xos", "Zoom", true},
      {"com.microsoft.teams2", "Microsoft Teams", false},
      {"com.microsoft.teams", "Microsoft Teams", false},
      {"com.apple.FaceTime", "FaceTime", false},
      {"com.cisco.webexmeetingsapp", "Webex", false},
      {"Cisco-Systems.Spark", "Webex", false},
      {"com.tinyspeck.slackmacgap", "Slack", false},
      {"com.hnc.Discord", "Discord", false},
  };
  return apps;
}

std::optional<DedicatedApp> dedicatedApp(std::string_view bundleID) {
  const std::string wanted = lower(bundleID);
  for (const auto& app : dedicatedApps()) {
    if (lower(app.bundleID) == wanted) return app;
  }
  return std::nullopt;
}

std::optional<std::string> browserName(std::string_view bundleID) {
  const std::string wanted = lower(bundleID);
  for (const auto& browser : kBrowsers) {
    if (lower(browser.bundleID) == wanted) return std::string(browser.name);
  }
  return std::nullopt;
}

std::optional<std::string> browserBundleID(std::string_view bundleID) {
  const std::string wanted = lower(bundleID);
  for (const auto& browser : kBrowsers) {
    if (lower(browser.bundleID) == wanted) return std::string(browser.bundleID);
  }
  return std::nullopt;
}

bool isLegacyCallApp(std::string_view bundleID) {
  const std::string wanted = lower(bundleID);
  for (std::string_view app : kLegacyCallApps) {
    if (lower(app) == wanted) return true;
  }
  return false;
}

std::optional<std::string> calendarService(const std::vector<CallCalendarEvent>& events, Date now) {
  for (const auto& event : events) {
    if (event.isAllDay || event.isCancelled || event.isDeclined || !event.service) continue;
    if (event.start.adding(-300) <= now && now < event.end) return event.service;
  }
  return std::nullopt;
}

std::optional<std::string> service(std::string_view link) {
  const auto host = calendar::webHost(link);
  if (!host || host->empty()) return std::nullopt;
  std::size_t row = 0;
  for (std::string_view domain : calendar::kConferencingHosts) {
    if (*host == domain || (host->size() > domain.size() && host->ends_with(domain) &&
                            (*host)[host->size() - domain.size() - 1] == '.')) {
      return std::string(kLinkServices[row]);
    }
    ++row;
  }
  return std::nullopt;
}

std::optional<std::string> service(const std::optional<std::string>& joinURL,
                                   const std::optional<std::string>& location,
                                   const std::optional<std::string>& notes) {
  if (joinURL) {
    if (auto found = service(*joinURL)) return found;
  }
  for (const auto* text : {&location, &notes}) {
    if (!*text || (*text)->empty()) continue;
    // The shared link finder puts conferencing links before any other link.
    if (auto link = calendar::firstMeetingLink(**text)) {
      if (auto found = service(*link)) return found;
    }
  }
  return std::nullopt;
}

std::optional<std::string> titleService(std::string_view title) {
  for (const auto& rule : titleRules()) {
    if (rule.expression.matchesAnywhere(title)) return rule.service;
  }
  return std::nullopt;
}

std::optional<MeetingCall> detectCall(const MeetingCallInputs& inputs) {
  std::set<std::string> ignored;
  for (const auto& app : inputs.ignoredApps) ignored.insert(lower(app));
  if (inputs.capturingApps) {
    std::vector<std::string> candidates;
    std::set<std::string> seen;
    for (const auto& app : *inputs.capturingApps) {
      const std::string key = lower(app);
      if (ignored.count(key) || !seen.insert(key).second) continue;
      candidates.push_back(app);
    }
    for (const auto& candidate : candidates) {
      if (auto app = dedicatedApp(candidate)) {
        std::string name(app->name);
        if (!app->prefersCatalogName) {
          if (auto own = lookup(inputs.appNames, std::string(app->bundleID))) name = *own;
        }
        return MeetingCall{name, MeetingCall::Basis::app, std::string(app->bundleID)};
      }
    }
    std::vector<std::string> browsers;
    for (const auto& candidate : candidates) {
      if (auto id = browserBundleID(candidate)) browsers.push_back(*id);
    }
    if (browsers.empty()) return std::nullopt;
    if (inputs.canReadTitles) {
      for (const auto& browser : browsers) {
        const auto* titles = lookup(inputs.browserTitles, browser);
        if (!titles) continue;
        for (const auto& raw : *titles) {
          const std::string title = text::trimmingWhitespaceAndNewlines(raw);
          if (title.empty()) continue;
          if (auto found = titleService(title)) return MeetingCall{found, MeetingCall::Basis::browserTitle, browser};
        }
      }
    }
    if (auto found = calendarService(inputs.calendarEvents, inputs.now)) {
      return MeetingCall{found, MeetingCall::Basis::calendar, browsers.front()};
    }
    if (inputs.canReadTitles) return std::nullopt;
    std::string name = *browserName(browsers.front());
    if (auto own = lookup(inputs.appNames, browsers.front())) name = *own;
    return MeetingCall{name, MeetingCall::Basis::browserUnverified, browsers.front()};
  }
  if (inputs.micLive) {
    for (const auto& app : inputs.runningApps) {
      if (isLegacyCallApp(app) && !ignored.count(lower(app))) {
        return MeetingCall{std::nullopt, MeetingCall::Basis::legacyRule, std::nullopt};
      }
    }
  }
  return std::nullopt;
}

}  // namespace tessary::live::MeetingCallCatalog
