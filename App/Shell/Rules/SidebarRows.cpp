#include "App/Shell/Rules/SidebarRows.h"

#include <cstdio>

#include "Core/Text/Text.h"

namespace tessary::shell {

namespace {

using app::Screen;

std::string twoDigits(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

struct Trailing {
  std::optional<int> count;
  const char* unit = "";
};

Trailing trailingFor(Screen screen, const SidebarCounts& c) {
  switch (screen) {
    case Screen::dictations: return {c.dictations, " items"};
    case Screen::scribe: return {c.meetings, " items"};
    case Screen::transcripts: return {c.finishedTranscripts, " items"};
    case Screen::commitments: return {c.openCommitments, " open"};
    case Screen::people: return {c.realPeople, " people"};
    case Screen::calendar: return {c.events, " events"};
    default: return {};
  }
}

}  // namespace

std::vector<SidebarRow> sidebarRows(const SidebarCounts& counts) {
  std::vector<SidebarRow> rows;
  int groupIndex = 0;
  for (app::ScreenGroup group : app::kAllScreenGroups) {
    bool first = true;
    for (Screen screen : app::kAllScreens) {
      if (app::group(screen) != group) continue;
      SidebarRow row;
      row.screen = screen;
      row.id = app::rawValue(screen);
      row.title = app::title(screen);
      row.icon = app::icon(screen);
      row.groupHeader = text::uppercased(app::rawValue(group));
      row.groupNumber = twoDigits(groupIndex);
      row.firstInGroup = first;
      row.firstGroup = groupIndex == 0;
      const Trailing trailing = trailingFor(screen, counts);
      if (trailing.count) {
        row.count = twoDigits(*trailing.count);
        row.accessibilityValue = std::to_string(*trailing.count) + trailing.unit;
      }
      if (screen == Screen::review && counts.reviewNeedsAttention) {
        row.reviewDot = true;
        row.accessibilityValue = "Needs review";
      }
      row.attentionDot = (screen == Screen::transcripts && counts.transcriptInProgress) ||
                         (screen == Screen::review && counts.reviewNeedsAttention);
      rows.push_back(std::move(row));
      first = false;
    }
    ++groupIndex;
  }
  return rows;
}

std::string breadcrumb(Screen screen) {
  return text::uppercased(app::rawValue(app::group(screen))) + " / " + text::uppercased(app::title(screen));
}

}  // namespace tessary::shell
