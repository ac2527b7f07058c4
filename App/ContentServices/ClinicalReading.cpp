#include "App/ContentServices/ClinicalReading.h"

#include <map>

#include "App/ContentServices/BuiltinTemplateID.h"
#include "Core/Text/Text.h"
#include "Modes/Clinical/EvidenceExtraction.h"
#include "Modes/Clinical/EvidenceRecord.h"
#include "Pipelines/Content/ContentActionPipeline.h"

namespace tessary {

namespace {

constexpr std::int64_t kLeadWords = 150;
constexpr std::size_t kSectionWords = 2500;
constexpr std::int64_t kSectionedAboveWords = 8000;

void splitResults(const std::vector<WindowResult>& results, std::vector<std::string>& windows,
                  std::vector<std::string>& lists) {
  for (const auto& result : results) {
    windows.push_back(result.window);
    lists.push_back(result.result);
  }
}

// Built once: the clinical formats by their built-in template's identifier.
const std::map<std::string, const ClinicalNotePrompts::Format*>& formatsByTemplateID() {
  static const auto table = [] {
    std::map<std::string, const ClinicalNotePrompts::Format*> formats;
    for (const auto& format : ClinicalNotePrompts::all()) {
      formats.emplace(builtinTemplateID("clinical." + format.key), &format);
    }
    return formats;
  }();
  return table;
}

}  // namespace

const ClinicalNotePrompts::Format* clinicalNoteFormat(std::string_view key) {
  for (const auto& format : ClinicalNotePrompts::all()) {
    if (format.key == key) return &format;
  }
  return nullptr;
}

LongRecordReading clinicalReadingPlan(const ClinicalNotePrompts::Format& format) {
  // Formats live for the whole process, so the plan may refer to them.
  const ClinicalNotePrompts::Format* f = &format;
  return LongRecordReading(
      [](std::int64_t part, std::int64_t count, const std::string& window, const std::string& lead) {
        return ClinicalNotePrompts::evidencePrompt(static_cast<int>(part), static_cast<int>(count), window,
                                                   lead);
      },
      [f](const std::vector<WindowResult>& results) {
        std::vector<std::string> windows, lists;
        splitResults(results, windows, lists);
        return ClinicalNotePrompts::evidenceRecord(*f, windows, lists);
      },
      [](const std::string& record, std::int64_t maxWords) {
        return ContentActionPipeline::chunkTurns(ClinicalNotePrompts::numberTurns(record), maxWords);
      },
      true, kLeadWords, LongRecordReading::Sections([f](const std::vector<WindowResult>& results) {
        std::vector<std::string> windows, lists;
        splitResults(results, windows, lists);
        std::vector<RecordSection> sections;
        for (auto& section : ClinicalNotePrompts::evidenceSections(*f, windows, lists, kSectionWords)) {
          sections.push_back(RecordSection{std::move(section.heading), std::move(section.prompt)});
        }
        return sections;
      }),
      kSectionedAboveWords,
      [](const std::string& text) { return ClinicalNotePrompts::withoutTurnReferences(text); });
}

LongRecordReading longRecordReading(std::string_view templateID) {
  const auto& table = formatsByTemplateID();
  if (auto found = table.find(text::uppercased(templateID)); found != table.end()) {
    return clinicalReadingPlan(*found->second);
  }
  return LongRecordReading::meetingSummaries();
}

LongRecordReading longRecordReading(const OutputKind& kind) {
  if (const auto* summary = kind.as<OutputKind::Summary>()) {
    if (const auto* format = clinicalNoteFormat(summary->category)) return clinicalReadingPlan(*format);
  }
  return LongRecordReading::meetingSummaries();
}

}  // namespace tessary
