// What the sidebar and the title bar's breadcrumb show, worked out from the
// application model's counts: the three numbered groups, each screen's
// trailing count or dot with its accessibility value, and the breadcrumb.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "App/AppModel/Model/Screen.h"

namespace tessary::shell {

struct SidebarCounts {
  int dictations = 0;
  int meetings = 0;
  int finishedTranscripts = 0;  // transcripts without a progress value
  bool transcriptInProgress = false;
  bool reviewNeedsAttention = false;
  int openCommitments = 0;
  int realPeople = 0;
  int events = 0;
};

struct SidebarRow {
  app::Screen screen;
  std::string id;         // Screen raw value
  std::string title;
  std::string icon;       // symbol name
  std::string groupHeader;  // upper-cased group name, e.g. "LIBRARY"
  std::string groupNumber;  // "00", "01", "02"
  bool firstInGroup = false;
  bool firstGroup = false;
  std::optional<std::string> count;  // "%02d"; none for screens without a count
  bool reviewDot = false;            // the 6-point dot at the trailing end
  bool attentionDot = false;         // the 5-point dot on the icon (collapsed only)
  std::string accessibilityValue;
};

std::vector<SidebarRow> sidebarRows(const SidebarCounts& counts);

// "LIBRARY / MEETING SCRIBE"
std::string breadcrumb(app::Screen screen);

}  // namespace tessary::shell
