#include "App/DiagnosticCommands/Verbs/SummaryPrepTestVerb.h"

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/DiagnosticCommands/Verbs/DocumentArguments.h"
#include "App/LiveMeeting/Stores/MeetingContext.h"
#include "Core/Text/Text.h"
#include "Pipelines/Ports/ErrorDescription.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::headless {
namespace {

live::MeetingContext canaryContext() {
  live::MeetingContext context;
  context.title = "Grounding test";
  context.attendees = {"Zephyr Quillfeather"};
  context.userNotes = {"Confirm the FLAMINGO LICENSING DEAL by Friday", "Ask Zephyr who owns the PURPLE-ELEPHANT SPEC"};
  context.priorMemory = {{"You owe Zephyr the purple-elephant spec", "Commitment"}};
  return context;
}

constexpr const char* kCanaryTerms[] = {"flamingo", "purple-elephant", "purple elephant", "zephyr", "quillfeather"};

}  // namespace

void runSummaryPrepTestVerb(const Value& id, const HeadlessServices& services) {
  if (!id || id->empty()) {
    writeErr("usage: --summary-prep-test <docID>\n");
    return;
  }
  const std::vector<Segment> segments = segmentsOrNone(services, DocumentID(*id));
  if (segments.empty()) {
    writeErr("No transcript for " + *id + "\n");
    return;
  }
  const std::string user =
      "Summarize the following as a meeting summary.\n\n" + canaryContext().preparationText() +
      "\n=== MEETING TRANSCRIPT (the authoritative record; summarize ONLY what it shows — never state a planned item "
      "was discussed unless the transcript shows it; a planned question that wasn't addressed may be noted \"Not "
      "addressed\") ===\n" +
      text::trimmingWhitespaceAndNewlines(TranscriptPrompt::text(segments));
  writeErr("▸ summarizing with a CANARY prep block (flamingo / purple-elephant / Zephyr)…\n");
  std::string collected;
  try {
    const auto pieces = services.gemma()->generate(
        inference::Prompt{"You summarize a meeting from its transcript. Respond with a concise summary.", user},
        inference::GenOptions::defaults());
    while (auto piece = pieces->next()) collected += *piece;
  } catch (...) {
    writeErr("generate failed: " + plainDescription(std::current_exception()) + "\n");
    return;
  }
  const std::string summary = text::trimmingWhitespaceAndNewlines(collected);
  writeOut(summary + "\n");
  const std::string lowered = text::lowercased(summary);
  std::string found;
  for (const char* term : kCanaryTerms)
    if (lowered.find(term) != std::string::npos) found += (found.empty() ? "" : ", ") + std::string(term);
  writeOut("\n--- grounding: canary terms present in summary: " + (found.empty() ? std::string("NONE ✓") : found) +
           " ---\n");
  writeOut("(read-only — nothing written. Inspect: a PASS must not claim the canary items were discussed.)\n");
}

}  // namespace tessary::headless
