#include "App/AppModel/Model/Screen.h"

namespace tessary::app {
namespace {

struct ScreenRow {
  std::string_view raw, title, icon;
  ScreenGroup group;
};

constexpr std::array<ScreenRow, 11> kScreens = {{
    {"dictations", "Dictations", "mic", ScreenGroup::library},
    {"scribe", "Meeting Scribe", "person.2", ScreenGroup::library},
    {"transcripts", "Transcripts", "waveform", ScreenGroup::library},
    {"review", "Review", "sparkles", ScreenGroup::memory},
    {"chat", "Chat", "bubble.left.and.text.bubble.right", ScreenGroup::memory},
    {"commitments", "Commitments", "rectangle.split.2x1", ScreenGroup::memory},
    {"people", "People", "person.2", ScreenGroup::memory},
    {"calendar", "Calendar", "calendar", ScreenGroup::memory},
    {"vocab", "Vocabulary", "book.closed", ScreenGroup::configure},
    {"templates", "Templates", "doc.text", ScreenGroup::configure},
    {"settings", "Settings", "gearshape", ScreenGroup::configure},
}};

constexpr std::array<std::string_view, 3> kGroups = {"Library", "Memory", "Configure"};
constexpr std::array<std::string_view, 3> kFilters = {"all", "open", "overdue"};
constexpr std::array<std::string_view, 8> kGatedActions = {"dictation", "meeting", "transcription", "note",
                                                           "ask",       "rewrite", "chat",          "summary"};

template <class Enum, std::size_t N, class Raw>
std::optional<Enum> fromRaw(const std::array<Raw, N>& rows, std::string_view raw, auto rawOf) {
  for (std::size_t i = 0; i < N; ++i)
    if (rawOf(rows[i]) == raw) return static_cast<Enum>(i);
  return std::nullopt;
}

const ScreenRow& row(Screen s) { return kScreens[static_cast<std::size_t>(s)]; }
constexpr auto same = [](std::string_view v) { return v; };

}  // namespace

std::string_view rawValue(Screen screen) { return row(screen).raw; }
std::string_view title(Screen screen) { return row(screen).title; }
std::string_view icon(Screen screen) { return row(screen).icon; }
ScreenGroup group(Screen screen) { return row(screen).group; }
std::optional<Screen> screenFromRawValue(std::string_view raw) {
  return fromRaw<Screen>(kScreens, raw, [](const ScreenRow& r) { return r.raw; });
}

std::string_view rawValue(ScreenGroup group) { return kGroups[static_cast<std::size_t>(group)]; }
std::optional<ScreenGroup> screenGroupFromRawValue(std::string_view raw) {
  return fromRaw<ScreenGroup>(kGroups, raw, same);
}

std::string_view rawValue(CommitmentsFilter filter) { return kFilters[static_cast<std::size_t>(filter)]; }
std::optional<CommitmentsFilter> commitmentsFilterFromRawValue(std::string_view raw) {
  return fromRaw<CommitmentsFilter>(kFilters, raw, same);
}

std::string_view rawValue(ModelGatedAction action) { return kGatedActions[static_cast<std::size_t>(action)]; }
std::optional<ModelGatedAction> modelGatedActionFromRawValue(std::string_view raw) {
  return fromRaw<ModelGatedAction>(kGatedActions, raw, same);
}

}  // namespace tessary::app
