// Re-transcribing a recording from its saved audio: the new lines replace the
// transcript only when nothing changed it meanwhile, under a `reTranscribe`
// claim; then speakers, title, search index and lists are brought up to date.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "App/DocumentOperations/ModelPort.h"
#include "Core/Domain/Language.h"
#include "Core/Domain/Segment.h"
#include "Modes/Vocabulary/Vocabulary.h"

namespace tessary::docops {

struct ReTranscribeFailure {
  enum class Case { audioUnreadable, decodeFailed, asrFailed, superseded, persistFailed, audioMissing, producedNothing };
  Case kind = Case::asrFailed;
  std::string detail;
  std::string message() const;
  bool canRetryReTranscribe() const;
  bool operator==(const ReTranscribeFailure&) const = default;
};

struct ReTranscribeOutcome {
  enum class Case { replaced, refused, failed, noChange };
  Case kind = Case::noChange;
  int segments = 0;             // replaced
  std::string sentence;         // refused
  ReTranscribeFailure failure;  // failed
  bool operator==(const ReTranscribeOutcome&) const = default;
};

struct ReTranscribeServices {
  // The new lines of the recording from its audio file ("nemotron" import
  // pipeline's transcribeExisting); stores nothing.
  std::function<std::vector<Segment>(const std::filesystem::path& audio, const DocumentID& into,
                                     const VocabularySnapshot& vocabulary, const std::optional<Language>& language)>
      transcribeExisting;
  // The "diar.autoIdentify" preference.
  std::function<bool()> autoIdentifySpeakers;
  // Speaker identification after a re-transcription (runs under the bound claim).
  std::function<void(const std::string& docID)> identifySpeakersAfterReTranscribe;
  // Automatic titling; absent means TitleComposition::autoTitle.
  std::function<void(const std::string& docID)> autoTitle;
};

ReTranscribeOutcome reTranscribe(DocumentModel& model, const ReTranscribeServices& services, const std::string& docID);

}  // namespace tessary::docops
