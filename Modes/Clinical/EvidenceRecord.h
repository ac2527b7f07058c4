// The evidence record: the model's fact lists for every part of a transcript,
// checked against the numbered turns, de-duplicated and sorted under the
// headings of a note format, followed by the turns no fact covered. The note
// is written from this record, whole or, for a long session, heading by
// heading in parts of limited size.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Modes/Clinical/Format.h"
#include "Modes/Clinical/RecordEntry.h"
#include "Modes/Clinical/SectionPrompts.h"

namespace tessary::ClinicalNotePrompts {

// The word budget of one section part.
inline constexpr std::size_t sectionMaxWords = 2500;

// The label of a placed fact whose turn has no speaker label.
inline constexpr std::string_view kUnlabelledSpeaker = "Unlabelled speaker";

struct EvidenceBuild {
  std::map<std::string, std::vector<RecordEntry>> groups;  // per heading, in the order added
  std::vector<std::string> unsorted;
};

// `windows` are the numbered transcript parts; `lists` the model's answers,
// one per window. With `sectioned` only plan lines for after the session are
// kept under the plan heading.
EvidenceBuild buildEvidence(const Format& format, const std::vector<std::string>& windows,
                            const std::vector<std::string>& lists, bool sectioned);

// The whole record as one text.
std::string evidenceRecord(const Format& format, const std::vector<std::string>& windows,
                           const std::vector<std::string>& lists);

// One section prompt per heading and part, headings in the format's order.
std::vector<SectionPrompt> evidenceSections(const Format& format, const std::vector<std::string>& windows,
                                            const std::vector<std::string>& lists,
                                            std::size_t maxWords = sectionMaxWords);

}  // namespace tessary::ClinicalNotePrompts
