// The phrase lists that decide how a fact is read: doubts, intentions, timing
// and answer cues. Every list is matched as plain substrings of lower-cased
// text with straight apostrophes; a leading or trailing space is part of a cue.
#pragma once

#include <array>
#include <string_view>

namespace tessary::ClinicalNotePrompts::cues {

using namespace std::string_view_literals;

inline constexpr std::array doubtPhrases{
    "don't think"sv,  "do not think"sv,  "doesn't think"sv, "does not think"sv,
    "wouldn't say"sv, "would not say"sv, "not sure"sv,      "unsure"sv,
    "don't know"sv,   "do not know"sv,   "maybe"sv,         "perhaps"sv,
    "might"sv,        "possibly"sv,      "probably"sv,      "i guess"sv};

// Tested in the fact text.
inline constexpr std::array intentionWords{"intend"sv, "intention"sv, "plan to"sv, "plans to"sv,
                                           "will "sv,  "going to"sv,  "could "sv};

// Tested in the quote with one space put in front.
inline constexpr std::array firstPersonFutureForms{"i'll "sv,          "i will "sv,  "i'm going to "sv,
                                                   "i am going to "sv, "i could "sv, "we'll "sv};

inline constexpr std::array notAnIntention{
    "i'll be honest"sv, "i'll admit"sv,   "i'll say"sv,    "i'll tell you"sv, "i'll be your"sv,
    "i'll start"sv,     "i could tell"sv, "i could see"sv, "i could hear"sv,  "i could feel"sv};

inline constexpr std::array rightNowCues{"let's try"sv,       "right now"sv, "i'd like to try something"sv,
                                         "close your eyes"sv, "role-play"sv, "role play"sv};

inline constexpr std::array laterCues{
    "this week"sv,  "next week"sv, "next time"sv, "next session"sv, "tonight"sv, "tomorrow"sv, "at home"sv,
    "before bed"sv, "each "sv,     "every "sv,    "after dinner"sv, "sunday"sv,  "monday"sv,   "tuesday"sv,
    "wednesday"sv,  "thursday"sv,  "friday"sv,    "saturday"sv,     "until "sv,  "month"sv};

inline constexpr std::array planStepCues{
    "this week"sv,  "next week"sv,  "next time"sv,   "next session"sv, "tonight"sv,      "tomorrow"sv,
    "at home"sv,    "before bed"sv, "every "sv,      "each "sv,        "after dinner"sv, "sunday"sv,
    "monday"sv,     "tuesday"sv,    "wednesday"sv,   "thursday"sv,     "friday"sv,       "saturday"sv,
    "month"sv,      "until "sv,     "appointment"sv, "email"sv,        "send"sv,         "call "sv,
    "letter"sv,     "homework"sv,   "practice"sv,    "prescri"sv,      "refer"sv,        "dose"sv,
    "medication"sv, "test"sv,       "follow"sv,      "i'll "sv,        "i will "sv,      "we'll "sv};
static_assert(planStepCues.size() == 36);

inline constexpr std::array furtherProposalCues{"i'll "sv,        "we'll "sv,    "let's "sv,
                                                "next session"sv, "next time"sv, "next week"sv};

inline constexpr std::array stopWords{
    "that"sv,  "this"sv,  "with"sv, "have"sv, "will"sv,  "would"sv, "could"sv, "should"sv,
    "about"sv, "them"sv,  "they"sv, "your"sv, "just"sv,  "then"sv,  "what"sv,  "when"sv,
    "there"sv, "their"sv, "it's"sv, "i'll"sv, "we'll"sv, "let's"sv, "okay"sv,  "yeah"sv,
    "sure"sv,  "think"sv, "like"sv, "want"sv, "from"sv,  "into"sv,  "some"sv,  "more"sv};
static_assert(stopWords.size() == 32);

// A doubt in the quote is kept when the fact holds one of the group's own
// phrases for it.
struct DoubtGroup {
  std::array<std::string_view, 7> quotePhrases;
  std::array<std::string_view, 9> factPhrases;
};

inline constexpr std::array<DoubtGroup, 3> doubtGroups{{
    {{"don't think", "do not think", "doesn't think", "does not think", "wouldn't say", "would not say"},
     {"don't think", "do not think", "doesn't think", "does not think", "not think", "wouldn't say",
      "would not say"}},
    {{"not sure", "unsure", "don't know", "do not know"},
     {"not sure", "unsure", "don't know", "do not know", "uncertain"}},
    {{"maybe", "perhaps", "might", "possibly", "probably", "i guess"},
     {"maybe", "perhaps", "might", "possibly", "probably", "guess", "uncertain", "unsure", "not sure"}},
}};

}  // namespace tessary::ClinicalNotePrompts::cues
