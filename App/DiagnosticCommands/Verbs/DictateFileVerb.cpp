#include "App/DiagnosticCommands/Verbs/DictateFileVerb.h"

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/DiagnosticCommands/Verbs/FileVerbs.h"
#include "App/EvaluationCommands/OptionValues.h"
#include "Core/Text/Text.h"
#include "Pipelines/Ports/ErrorDescription.h"

namespace tessary::headless {
namespace {

std::string joinedText(const std::vector<Segment>& segments) {
  std::string joined;
  for (std::size_t i = 0; i < segments.size(); ++i) joined += (i ? " " : "") + segments[i].text;
  return text::trimmingWhitespaceAndNewlines(joined);
}

void dictationFailed() { writeErr("✗ dictation failed: " + plainDescription(std::current_exception()) + "\n"); }

}  // namespace

std::string dictationModeName(const std::string& word) {
  if (word == "email") return "Email";
  if (word == "slack") return "Slack";
  if (word == "notes") return "Notes";
  if (word == "code") return "Code";
  if (word == "raw") return "Raw";
  return "Clean";
}

void runDictateFileVerb(const Arguments& arguments, const HeadlessServices& services, const DictationServices& d) {
  const auto found = existingFileArgument(
      "--dictate-file", "usage: --dictate-file <audio> [--mode clean|email|slack|notes|code|raw]\n", arguments);
  if (!found) return;
  const std::string mode = text::lowercased(optionValue("--mode", arguments).value_or("clean"));
  writeErr("▸ Dictation: decode → PocketSphinx STT → Gemma '" + mode + "' cleanup…\n");

  PCMBuffer buffer;
  try {
    buffer = services.decodeFile(*found);
  } catch (...) {
    dictationFailed();
    return;
  }
  const DocumentID id = DocumentID::make();
  const VocabularySnapshot vocabulary = services.vocabulary();
  if (!vocabulary.isAvailable())
    writeErr("  ⚠︎ vocabulary.json couldn’t be read — saving WITHOUT your custom terms\n");
  std::vector<Segment> segments;
  try {
    segments = services.transcribeWithSystemSpeech(buffer, id);
  } catch (...) {
    dictationFailed();
    return;
  }
  writeOut("\nraw STT : " + joinedText(segments) + "\n");
  const auto applied = vocabulary.apply(segments);
  const std::string dictated = joinedText(applied);

  const auto result = dictation::DictationProcessor::process(*d.cleanup, dictated, dictationModeName(mode));
  if (result.cleanup == CleanupState::cleaned) {
    writeOut("cleaned (" + result.mode + "): " + result.text + "\n");
  } else if (result.cleanup == CleanupState::bypassed) {
    writeOut("verbatim (Raw — no model run)\n");
  } else {
    writeOut("cleanup unavailable — raw transcript stands\n");
  }

  bool audioWritten = true;
  services.onMain([&] {
    try {
      d.writeAudio(buffer.samples, id);
    } catch (...) {
      audioWritten = false;
      d.log("[dictation] audio save FAILED for " + id.rawValue() + " — transcript still saved: " +
            plainDescription(std::current_exception()));
    }
  });

  const auto report = d.save(id, applied, dictated, result, buffer.duration());
  if (!report) {
    writeErr("✗ dictation NOT saved (transcript write failed)\n");
    return;
  }
  if (!audioWritten) writeErr("! audio NOT written — this dictation has no playback and cannot be redone from audio\n");
  if (report->cleanupDegraded) {
    writeOut("saved dictation doc " + id.rawValue() + " — REQUESTED CLEANUP DID NOT LAND\n");
    if (report->outputLeftBehind) writeErr("! generated cleanup text could NOT be removed and is still on this computer\n");
  } else if (audioWritten) {
    writeOut("saved playable dictation doc " + id.rawValue() + "\n");
  } else {
    writeOut("saved dictation doc " + id.rawValue() + " — NO AUDIO (not playable)\n");
  }
}

}  // namespace tessary::headless
