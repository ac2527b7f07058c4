// The screens of the main window and their sidebar groups, and the
// Commitments screen's filter. Compared and hashed by their raw values.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tessary::app {

enum class Screen { dictations, scribe, transcripts, review, chat, commitments, people, calendar, vocab, templates, settings };

enum class ScreenGroup { library, memory, configure };

inline constexpr std::array<Screen, 11> kAllScreens = {
    Screen::dictations, Screen::scribe,  Screen::transcripts, Screen::review, Screen::chat,     Screen::commitments,
    Screen::people,     Screen::calendar, Screen::vocab,      Screen::templates, Screen::settings};
inline constexpr std::array<ScreenGroup, 3> kAllScreenGroups = {ScreenGroup::library, ScreenGroup::memory,
                                                                 ScreenGroup::configure};

std::string_view rawValue(Screen screen);  // the case name, also the list id
std::string_view title(Screen screen);
std::string_view icon(Screen screen);      // a symbol name; the design system maps it
ScreenGroup group(Screen screen);
std::optional<Screen> screenFromRawValue(std::string_view raw);  // exact match only

std::string_view rawValue(ScreenGroup group);  // "Library", "Memory", "Configure"
std::optional<ScreenGroup> screenGroupFromRawValue(std::string_view raw);

enum class CommitmentsFilter { all, open, overdue };
std::string_view rawValue(CommitmentsFilter filter);
std::optional<CommitmentsFilter> commitmentsFilterFromRawValue(std::string_view raw);

// The actions refused until the on-device models are present; each is stored
// as the text of its name.
enum class ModelGatedAction { dictation, meeting, transcription, note, ask, rewrite, chat, summary };
std::string_view rawValue(ModelGatedAction action);
std::optional<ModelGatedAction> modelGatedActionFromRawValue(std::string_view raw);

}  // namespace tessary::app
