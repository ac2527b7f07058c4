#include "Modes/Clinical/SectionPrompts.h"

#include <algorithm>

namespace tessary::ClinicalNotePrompts {

std::string factsBlock(const Format& format, std::string_view heading,
                       const std::vector<RecordEntry>& entries) {
  std::vector<RecordEntry> sorted = entries;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const RecordEntry& a, const RecordEntry& b) { return a.turn < b.turn; });

  const bool isPlanHeading = format.heading(EvidenceKind::proposal) == heading;
  std::string block = "Facts for ## " + std::string(heading);
  if (isPlanHeading) {
    block +=
        " (each proposal with the answers it got; a speaker agreed to a step only if an answer shows them "
        "accepting it)";
  }
  block += ":\n";
  if (sorted.empty()) return block + "(none)";
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (i > 0) block += '\n';
    block += sorted[i].line;
  }
  return block;
}

SectionPrompt sectionPrompt(std::size_t index, std::size_t partCount, const std::string& heading,
                            const std::vector<RecordEntry>& entries, const Format& format) {
  std::string prompt =
      "This record is not the transcript. It lists the facts of one long session "
      "that belong under ## " +
      heading +
      ", taken from its transcript in order, each with the "
      "speaker's label, its kind and turn number, what it means, and the speaker's exact "
      "words. Write ONLY the ## " +
      heading +
      " section of the note, starting with the line "
      "\"## " +
      heading +
      "\": cover every fact that matters clinically, combine facts that "
      "say the same thing into one point, keep the speaker's exact words for every "
      "negation and doubt, and add nothing these facts do not contain. If there are no "
      "facts, write \"Not discussed.\" under the heading.";
  if (partCount >= 2) {
    prompt += " These are part " + std::to_string(index + 1) + " of " + std::to_string(partCount) +
              " of its facts: write the points for these facts only.";
  }
  prompt += "\n\n" + factsBlock(format, heading, entries);
  return {heading, std::move(prompt)};
}

}  // namespace tessary::ClinicalNotePrompts
