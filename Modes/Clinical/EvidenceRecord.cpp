#include "Modes/Clinical/EvidenceRecord.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "Core/Text/Text.h"
#include "Modes/Clinical/ClinicalText.h"
#include "Modes/Clinical/EvidenceExtraction.h"
#include "Modes/Clinical/FactRendering.h"
#include "Modes/Clinical/PlanThreads.h"
#include "Modes/Clinical/TurnTable.h"

namespace tessary::ClinicalNotePrompts {

namespace {

// The same fact listed twice (by two windows, or with two quotes) counts once.
std::string dedupKey(const EvidenceFact& fact) {
  return (fact.turn ? std::to_string(*fact.turn) : std::string("-1")) + "|" +
         std::string(fact.kind ? rawValue(*fact.kind) : std::string_view()) + "|" +
         text::lowercased(fact.fact);
}

void appendTo(EvidenceBuild& build, const Format& format, EvidenceKind kind,
              std::vector<RecordEntry> entries) {
  const auto heading = format.heading(kind);
  if (!heading || entries.empty()) return;
  auto& group = build.groups[*heading];
  group.insert(group.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
}

std::size_t spaceWordCount(std::string_view line) {
  return detail::spaceWords(line).size();
}

}  // namespace

EvidenceBuild buildEvidence(const Format& format, const std::vector<std::string>& windows,
                            const std::vector<std::string>& lists, bool sectioned) {
  const TurnTable table = TurnTable::build(windows);

  std::vector<EvidenceFact> facts;
  for (const auto& list : lists) {
    auto parsed = parseEvidence(list);
    facts.insert(facts.end(), std::make_move_iterator(parsed.begin()), std::make_move_iterator(parsed.end()));
  }
  facts = anchorTurnsByQuote(facts, table);
  facts = intentionsAsProposals(facts);
  facts = responsesAfterTechniques(facts, table);

  EvidenceBuild build;
  std::unordered_set<std::string> seen;
  std::set<std::int64_t> covered;
  std::vector<PlanItem> planItems;
  for (const auto& fact : facts) {
    if (!seen.insert(dedupKey(fact)).second) continue;

    if (fact.kind == EvidenceKind::question || fact.kind == EvidenceKind::other) {
      if (fact.turn) covered.insert(*fact.turn);
      continue;
    }
    const TurnEntry* entry = fact.turn ? table.find(*fact.turn) : nullptr;
    const auto heading = fact.kind ? format.heading(*fact.kind) : std::nullopt;
    if (entry && heading) {
      covered.insert(*fact.turn);
      const std::string speaker = entry->speaker.value_or(std::string(kUnlabelledSpeaker));
      if (fact.kind == EvidenceKind::proposal || fact.kind == EvidenceKind::reply) {
        planItems.push_back({fact, *fact.turn, speaker});
      } else {
        build.groups[*heading].push_back(
            {*fact.turn, "- " + speaker + " (" + std::string(rawValue(*fact.kind)) + ", T" +
                             std::to_string(*fact.turn) + "): " + factWithQuote(fact)});
      }
      continue;
    }
    build.unsorted.push_back("- " + fact.raw);
    if (entry) covered.insert(*fact.turn);
  }

  PlanThreads threads = planThreads(planItems);
  appendTo(build, format, EvidenceKind::technique, std::move(threads.techniqueEntries));
  appendTo(build, format, EvidenceKind::reported, std::move(threads.reportedEntries));
  std::vector<RecordEntry> planEntries;
  for (auto& planLine : threads.planLines) {
    if (sectioned && !planLine.isStepForLater) continue;
    planEntries.push_back({kPlanLineTurn, std::move(planLine.line)});
  }
  appendTo(build, format, EvidenceKind::proposal, std::move(planEntries));

  for (const auto& [turn, entry] : table.entries()) {
    if (covered.contains(turn)) continue;
    std::string line = "- [T" + std::to_string(turn) + "] ";
    if (entry.speaker) line += *entry.speaker + ": ";
    build.unsorted.push_back(line + entry.text);
  }
  return build;
}

std::string evidenceRecord(const Format& format, const std::vector<std::string>& windows,
                           const std::vector<std::string>& lists) {
  const EvidenceBuild build = buildEvidence(format, windows, lists, false);
  std::string record =
      "This record is not the transcript. It lists the facts of one session, taken from its transcript in "
      "order "
      "and already sorted under the heading each one belongs to. Each fact gives the speaker's label, its "
      "kind "
      "and turn number, what it means, and the speaker's exact words. Write only what these facts state and "
      "add "
      "no detail they do not contain. Keep each fact under the heading it is listed for, and under a heading "
      "with no facts write \"Not discussed.\"";
  static const std::vector<RecordEntry> none;
  for (const auto& heading : format.sections) {
    const auto group = build.groups.find(heading);
    record += "\n\n" + factsBlock(format, heading, group == build.groups.end() ? none : group->second);
  }
  if (!build.unsorted.empty()) {
    record +=
        "\n\nLines no sorted fact was listed for. Leave out questions, greetings and small talk; put "
        "anything "
        "else under the heading its kind belongs to:\n";
    for (std::size_t i = 0; i < build.unsorted.size(); ++i) {
      if (i > 0) record += '\n';
      record += build.unsorted[i];
    }
  }
  return record;
}

std::vector<SectionPrompt> evidenceSections(const Format& format, const std::vector<std::string>& windows,
                                            const std::vector<std::string>& lists, std::size_t maxWords) {
  const EvidenceBuild build = buildEvidence(format, windows, lists, true);
  std::vector<SectionPrompt> sections;
  for (const auto& heading : format.sections) {
    std::vector<RecordEntry> entries;
    if (const auto group = build.groups.find(heading); group != build.groups.end()) entries = group->second;
    std::stable_sort(entries.begin(), entries.end(),
                     [](const RecordEntry& a, const RecordEntry& b) { return a.turn < b.turn; });

    // A line longer than the budget still goes whole into a part of its own.
    std::vector<std::vector<RecordEntry>> parts(1);
    std::size_t words = 0;
    for (auto& entry : entries) {
      const std::size_t count = spaceWordCount(entry.line);
      if (maxWords < words + count && !parts.back().empty()) {
        parts.emplace_back();
        words = 0;
      }
      parts.back().push_back(std::move(entry));
      words += count;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
      sections.push_back(sectionPrompt(i, parts.size(), heading, parts[i], format));
    }
  }
  return sections;
}

}  // namespace tessary::ClinicalNotePrompts
