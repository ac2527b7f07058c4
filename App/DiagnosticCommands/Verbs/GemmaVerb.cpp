#include "App/DiagnosticCommands/Verbs/GemmaVerb.h"

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "Pipelines/Ports/ErrorDescription.h"

namespace tessary::headless {

void runGemmaVerb(const std::string& question, const std::shared_ptr<inference::LanguageEngine>& engine,
                  const std::filesystem::path& modelsFolder) {
  writeErr("▸ Loading Gemma 4 E4B (+MTP drafter) from " + modelsFolder.string() + " …\n");
  writeErr("  First load takes ~30–60s while weights map into memory.\n\n");
  writeOut("Q: " + question + "\nA: ");
  try {
    const auto pieces = engine->generate(
        inference::Prompt{"You are Tessary's on-device assistant. Be concise and accurate.", question},
        inference::GenOptions::defaults());
    while (auto piece = pieces->next()) writeOut(*piece);
    writeOut("\n");
  } catch (...) {
    writeErr("\n✗ Gemma generation failed: " + plainDescription(std::current_exception()) + "\n");
  }
}

}  // namespace tessary::headless
