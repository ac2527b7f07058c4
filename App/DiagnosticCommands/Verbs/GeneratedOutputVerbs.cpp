#include "App/DiagnosticCommands/Verbs/GeneratedOutputVerbs.h"

#include "App/ContentServices/ClinicalReading.h"
#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/DiagnosticCommands/Verbs/DocumentArguments.h"
#include "Core/Text/Text.h"
#include "Pipelines/Ports/ErrorDescription.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::headless {
namespace {

constexpr const char* kContentUsage = "usage: provide a doc id (from --transcribe) or a transcript .txt/.md file\n";
constexpr const char* kProbeUsage = "usage: --extract-probe <docID|transcript-file>\n";

struct KindWords {
  std::string kind;
  std::string parameter;
};

KindWords wordsOf(const OutputKind& kind) {
  if (const auto* summary = kind.as<OutputKind::Summary>()) return {"summary", summary->category};
  if (const auto* translation = kind.as<OutputKind::Translation>())
    return {"translation", translation->language.rawValue()};
  return {"create", kind.as<OutputKind::Create>()->type};
}

}  // namespace

void runContentActionVerb(const Value& document, const OutputKind& kind, const std::optional<Language>& language,
                          const HeadlessServices& services) {
  const KindWords words = wordsOf(kind);
  if (kind.is<OutputKind::Summary>()) {
    if (const auto* format = clinicalNoteFormat(words.parameter)) {
      writeErr("✗ The " + format->name + " format isn’t available in this version.\n");
      return;
    }
  }
  if (!document) {
    writeErr(kContentUsage);
    return;
  }
  const auto id = resolveDocumentArgument(*document, services);
  if (!id) {
    writeErr(kContentUsage);
    return;
  }
  writeErr("▸ " + words.kind + " (" + words.parameter + ") on Gemma 4 E4B (first load ~30–60s)…\n");
  try {
    std::optional<ContentActionPipeline> pipeline;
    services.onMain([&] { pipeline.emplace(services.content->makeContentActionPipeline()); });
    const auto produced = pipeline->produce(*id, kind, language, std::nullopt, std::nullopt, std::nullopt);
    std::string report = "\n--- " + words.kind + ":" + words.parameter + "  (engine: " +
                         std::string(rawValue(produced.output.engine)) + ") ---\n";
    writeOut(report);
    writeOut(produced.text + "\n--- end ---\n");
    if (produced.output.path) writeOut("saved: " + *produced.output.path + "\n");
  } catch (...) {
    writeErr("✗ " + words.kind + " failed: " + plainDescription(std::current_exception()) + "\n");
  }
}

void runCreateCustomVerb(const Value& document, const Value& prompt, const CustomInstruction& customInstructionText) {
  const std::string instruction = prompt ? text::trimmingWhitespaceAndNewlines(*prompt) : std::string();
  if (!document || document->empty() || instruction.empty()) {
    writeErr("usage: --create-custom <docID> --prompt \"<instruction>\"\n");
    return;
  }
  writeErr("▸ Applying your instruction to the transcript on-device …\n");
  const auto result = customInstructionText(*document, instruction);
  writeOut("\n--- custom output ---\n" + result.value_or("") + "\n--- end ---\n" +
           (result ? "✓ PASS\n" : "… nothing generated (no transcript / model unavailable).\n"));
}

std::string extractionProbePrompt(const std::string& transcript) {
  return "Extract people and commitments from the transcript. JSON shape:\n"
         "{\"people\":[{\"name\":string,\"role\":string|null,\"confidence\":number}],\n"
         " \"commitments\":[{\"text\":string,\"owed_by\":string|null,\"owed_to\":string|null,\"due\":string|null,"
         "\"confidence\":number}]}\n"
         "\n"
         "TRANSCRIPT:\n" +
         transcript;
}

void runExtractProbeVerb(const Value& document, const HeadlessServices& services) {
  if (!document) {
    writeErr(kProbeUsage);
    return;
  }
  const auto id = resolveDocumentArgument(*document, services);
  if (!id) {
    writeErr(kProbeUsage);
    return;
  }
  const std::vector<Segment> segments = segmentsOrNone(services, *id);
  std::string transcript;
  for (std::size_t i = 0; i < segments.size(); ++i) transcript += (i ? "\n" : "") + segments[i].text;
  if (text::trimmingWhitespaceAndNewlines(transcript).empty()) {
    writeErr("no transcript for " + id->rawValue() + "\n");
    return;
  }
  writeErr("▸ Memory extraction probe on Gemma 4 E4B…\n");
  std::string answer;
  try {
    const auto pieces = services.gemma()->generate(
        inference::Prompt{"You extract structured memory from transcripts. Respond with ONLY valid JSON, no prose.",
                          extractionProbePrompt(transcript)},
        inference::GenOptions{});
    while (auto piece = pieces->next()) answer += *piece;
  } catch (...) {
    writeErr("✗ extraction probe failed: " + plainDescription(std::current_exception()) + "\n");
    return;
  }
  writeOut("\n--- extraction candidates (probe; not yet stored) ---\n" + text::trimmingWhitespaceAndNewlines(answer) +
           "\n--- end ---\n");
}

}  // namespace tessary::headless
