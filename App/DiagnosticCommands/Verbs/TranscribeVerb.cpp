#include "App/DiagnosticCommands/Verbs/TranscribeVerb.h"

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/DiagnosticCommands/Support/VerbHelpers.h"
#include "App/DiagnosticCommands/Verbs/FileVerbs.h"
#include "App/EvaluationCommands/OptionValues.h"
#include "Core/Text/Text.h"
#include "Pipelines/Ports/ErrorDescription.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::headless {

std::string speechEngineLabel(const std::string& engineKey) {
  if (engineKey == "gemma") return "Gemma 4 E4B audio (multilingual)";
  if (engineKey == "nemotron") return "routed speech — Unified, or Nemotron 3.5 for languages Unified lacks";
  return "PocketSphinx";
}

void runTranscribeVerb(const Arguments& arguments, const HeadlessServices& services) {
  const auto found = existingFileArgument("--transcribe", "usage: Tessary --transcribe <audiofile>\n", arguments);
  if (!found) return;
  const std::filesystem::path& path = *found;
  const auto language = optionValue("--lang", arguments);
  const std::string engine = text::lowercased(optionValue("--engine", arguments).value_or("apple"));
  writeErr("▸ Decoding + transcribing " + path.filename().string() + " on-device (" + speechEngineLabel(engine) + ")" +
           (language ? " [" + *language + "]" : std::string(" [auto]")) + "…\n");

  std::optional<ImportPipeline> pipeline;
  services.onMain([&] { pipeline.emplace(services.content->makeImportPipeline(engine)); });
  const VocabularySnapshot vocabulary = services.vocabulary();
  if (!vocabulary.isAvailable())
    writeErr("  ⚠︎ vocabulary.json couldn’t be read — transcribing WITHOUT your custom terms\n");

  std::optional<DocumentID> id;
  try {
    id = pipeline->run(path, vocabulary, language ? std::optional<Language>(Language(*language)) : std::nullopt,
                       std::nullopt, [](double fraction) { writeProgress(fraction); });
  } catch (...) {
    writeErr("✗ transcription failed: " + plainDescription(std::current_exception()) + "\n");
    return;
  }
  writeErr("\n");

  std::vector<Segment> segments;
  try {
    segments = services.index()->segments(*id);
  } catch (...) {
    writeErr("✗ transcription failed: " + plainDescription(std::current_exception()) + "\n");
    return;
  }
  std::string report = "\n--- transcript (" + std::to_string(segments.size()) + " segments) ---\n";
  for (const auto& segment : segments) {
    const std::string line = text::trimmingWhitespaceAndNewlines(segment.text);
    if (!line.empty()) report += line + "\n";
  }
  writeOut(report + "--- end ---\n");
  writeOut("saved: notes/transcripts/" + id->rawValue() + ".md   (doc id: " + id->rawValue() + ")\n");
}

}  // namespace tessary::headless
