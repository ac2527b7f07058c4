// Whether an online call is under way, from one sample of evidence: which
// applications capture the microphone, browser window titles, calendar events
// with meeting links. Holds the catalogue of call applications, browsers,
// title rules and link services. Bundle identifiers are compared through
// their lowercase forms; results carry the catalogue's spelling.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Core/Base/Date.h"

namespace tessary::live {

struct CallCalendarEvent {
  Date start;
  Date end;
  bool isAllDay = false;
  bool isCancelled = false;
  bool isDeclined = false;
  std::optional<std::string> service;
  bool operator==(const CallCalendarEvent&) const = default;
};

struct MeetingCallInputs {
  std::optional<std::vector<std::string>> capturingApps;
  bool micLive = false;
  std::vector<std::string> runningApps;
  std::set<std::string> ignoredApps;
  bool canReadTitles = false;
  std::map<std::string, std::vector<std::string>> browserTitles;
  std::vector<CallCalendarEvent> calendarEvents;
  Date now;
  std::map<std::string, std::string> appNames;
  bool operator==(const MeetingCallInputs&) const = default;
};

struct MeetingCall {
  enum class Basis { app, browserTitle, calendar, browserUnverified, legacyRule };
  std::optional<std::string> displayName;
  Basis basis = Basis::app;
  std::optional<std::string> bundleID;  // the basis's payload; none for legacyRule
  bool operator==(const MeetingCall&) const = default;
  // app, browserTitle and calendar are confirmed evidence.
  bool isConfirmed() const { return basis <= Basis::calendar; }
};

namespace MeetingCallCatalog {

struct DedicatedApp {
  std::string_view bundleID;
  std::string_view name;
  bool prefersCatalogName;
};

const std::vector<DedicatedApp>& dedicatedApps();
std::optional<DedicatedApp> dedicatedApp(std::string_view bundleID);
std::optional<std::string> browserName(std::string_view bundleID);
std::optional<std::string> browserBundleID(std::string_view bundleID);
bool isLegacyCallApp(std::string_view bundleID);

std::optional<std::string> calendarService(const std::vector<CallCalendarEvent>& events, Date now);
std::optional<std::string> service(std::string_view link);
std::optional<std::string> service(const std::optional<std::string>& joinURL,
                                   const std::optional<std::string>& location,
                                   const std::optional<std::string>& notes);
// The service named by a browser-title rule matching anywhere in the title.
std::optional<std::string> titleService(std::string_view title);

std::optional<MeetingCall> detectCall(const MeetingCallInputs& inputs);

}  // namespace MeetingCallCatalog

}  // namespace tessary::live
