#include "App/DiagnosticCommands/Verbs/SpeakerVerbs.h"

#include <set>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/DiagnosticCommands/Support/PrintfFormat.h"
#include "App/DiarizationComposition/SpeakerOperationWrapper.h"
#include "Core/Files/PathSafety.h"
#include "Core/Text/Text.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::headless {
namespace {

std::size_t enrolledCount(SpeakerOperations& operations) {
  try {
    const auto profiles = operations.voiceprints().readProfiles();
    return profiles ? profiles->size() : 0;
  } catch (...) {
    return 0;  // an unreadable store counts as empty
  }
}

}  // namespace

bool isPlainDocumentID(const Value& document) {
  if (!document || document->empty()) return false;
  try {
    files::checkedPathComponent(*document);
    return true;
  } catch (...) {
    return false;
  }
}

void runEnrollVerb(const Value& document, const Value& speakerTo, const Value& name,
                   const SpeakerOperationsFactory& make) {
  if (!isPlainDocumentID(document) || !speakerTo || !name || name->empty()) {
    writeErr("usage: --enroll <docID> --speaker-to \"Speaker 1\" --name \"Oswin\"\n");
    return;
  }
  writeErr("▸ Extracting voiceprint for " + *speakerTo + " …\n");
  const auto operations = make();
  const auto enrolment = operations->enrolSpeakerVoice(DocumentID(*document), *speakerTo, *name);
  if (enrolment.kind() == VoiceEnrolment::Kind::learned) {
    writeOut("✓ PASS — enrolled " + *name + " (" + std::to_string(enrolledCount(*operations)) +
             " profile(s) total).\n");
  } else {
    writeOut("… couldn't enroll (no audio / too little of that speaker / models missing).\n");
  }
}

void runIdentifyKnownVerb(const Value& document, const SpeakerOperationsFactory& make) {
  if (!isPlainDocumentID(document)) {
    writeErr("usage: --identify-known <docID>\n");
    return;
  }
  const auto operations = make();
  writeErr("▸ Matching this doc's speakers against " + std::to_string(enrolledCount(*operations)) +
           " enrolled voiceprint(s) …\n");
  std::size_t renamed = 0;
  const DocumentID id(*document);
  std::optional<VoiceIdentification> identified;
  if (operations->services().operations) {
    operations->services().operations->runExclusive(id, "Matching known voices",
                                                   [&] { identified = operations->identifyKnownVoices(id); });
  } else {
    identified = operations->identifyKnownVoices(id);
  }
  if (identified) renamed = identified->named.size();
  writeOut("Renamed " + std::to_string(renamed) + " speaker(s) to enrolled people.\n" +
           (renamed ? "✓ PASS" : "… no matches") + "\n");
}

void runVoiceprintsVerb(const SpeakerOperationsFactory& make) {
  std::vector<SpeakerProfile> profiles;
  try {
    if (auto stored = make()->voiceprints().readProfiles()) profiles = std::move(*stored);
  } catch (...) {
    // An unreadable store lists as empty.
  }
  std::string report = "Enrolled voiceprints (" + std::to_string(profiles.size()) + "):\n";
  for (const auto& profile : profiles)
    report += "  • " + profile.name + "  [" + std::to_string(profile.embedding.size()) + "-d]\n";
  writeOut(report);
}

void runDiarTurnsVerb(const Value& document, const Count& count, const Count& fromSec,
                      const SpeakerOperationsFactory& make) {
  if (!isPlainDocumentID(document)) {
    writeErr("usage: --diar-turns <docID> [--count N] [--from-sec S]\n");
    return;
  }
  writeErr("▸ Diarizing (raw turns)…\n");
  std::vector<SpeakerTurn> turns;
  try {
    const std::optional<int> speakers =
        count ? std::optional<int>(static_cast<int>(std::clamp<std::int64_t>(*count, INT32_MIN, INT32_MAX)))
              : std::nullopt;
    turns = make()->speakerTurns(DocumentID(*document), speakers);
  } catch (...) {
    turns.clear();
  }
  std::set<std::string> labels;
  for (const auto& turn : turns) labels.insert(turn.speaker);
  std::string report = std::string("Raw diarizer turns") +
                       (count ? " (pinned " + std::to_string(*count) + ")" : std::string(" (auto)")) + ": " +
                       std::to_string(turns.size()) + " total, distinct speakers " + std::to_string(labels.size()) +
                       "\n";
  const double from = fromSec ? static_cast<double>(*fromSec) : 0.0;
  for (const auto& turn : turns)
    if (turn.end > from) report += formatted("  [%6.1f → %6.1f]  %@\n", {turn.start, turn.end, turn.speaker});
  writeOut(report);
}

void runRenameSpeakerVerb(const Value& request, const SpeakerOperationsFactory& make) {
  const std::string value = request.value_or("");
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (parts.size() < 2) {
    const auto comma = value.find(',', start);
    if (comma == std::string::npos) break;
    if (comma > start) parts.push_back(value.substr(start, comma - start));
    start = comma + 1;
  }
  if (start < value.size()) parts.push_back(value.substr(start));
  for (auto& part : parts) part = text::trimmingWhitespace(part);
  if (parts.size() != 3 || !isPlainDocumentID(parts[0])) {
    writeErr("Usage: --rename-speaker \"<docID>,<old>,<new>\"\n");
    return;
  }
  const DocumentID id(parts[0]);
  const auto operations = make();
  int renamed = 0;
  const auto rename = [&] {
    const auto result = operations->renameSpeaker(id, parts[1], parts[2], false);
    if (const auto* committed = result.transcript.committedValue()) renamed = committed->changed;
  };
  if (operations->services().operations) {
    operations->services().operations->runExclusive(id, "Renaming a speaker", rename);
  } else {
    rename();
  }
  std::vector<Segment> segments;
  try {
    segments = operations->services().database->segments(id);
  } catch (...) {
  }
  std::set<std::string> speakers;
  for (const auto& segment : segments)
    if (segment.speaker) speakers.insert(*segment.speaker);
  std::string joined;
  for (const auto& speaker : speakers) joined += (joined.empty() ? "" : ", ") + speaker;
  writeOut("Renamed " + std::to_string(renamed) + " segment(s): \"" + parts[1] + "\" → \"" + parts[2] + "\"\n");
  writeOut("Speakers now: [" + joined + "]\n");
  writeOut(speakers.contains(parts[2]) ? "✓ PASS — rename persisted.\n" : "✗ FAIL — new label not found.\n");
}

}  // namespace tessary::headless
