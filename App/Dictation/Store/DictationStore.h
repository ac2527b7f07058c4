// A finished dictation as a library document (markdown transcript, index row,
// the cleaned text as a generated output, a title and a search entry), and
// the dictation audio in the library's audio folder.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "App/Dictation/DictationProcessor.h"
#include "App/DocumentOperations/DerivedCommit.h"
#include "Core/Domain/Document.h"
#include "Core/Domain/Segment.h"
#include "Pipelines/Ports/DocumentStore.h"

namespace tessary::dictation {

struct DictationSaveReport {
  bool cleanupDegraded = false;
  bool callerFlag = false;  // always false here; callers may set it for their own reporting
  bool outputLeftBehind = false;
  friend bool operator==(const DictationSaveReport&, const DictationSaveReport&) = default;
};

// What saving needs of the library.
struct DictationStoreServices {
  DocumentStore& documents;
  std::function<docops::DerivedCommit::Result(const Output&)> commitOutput;
  // The model title when the language model is here (it logs otherwise).
  std::function<void(const DocumentID&)> title;
  std::function<void(const DocumentID&)> index;
  std::function<Date()> now = [] { return Date::fromSystemClock(std::chrono::system_clock::now()); };
};

class DictationStore {
 public:
  // Nothing when the document could not be written; its audio is then moved
  // to "recovered_audio" (it may be the only copy), never deleted.
  static std::optional<DictationSaveReport> save(DictationStoreServices& services, const DocumentID& id,
                                                 const std::vector<Segment>& segments, const std::string& raw,
                                                 const DictationResult& processed, double duration,
                                                 const std::optional<std::string>& sourceAppBundleID,
                                                 const std::optional<std::string>& sourceAppName);

  static std::string body(const std::string& cleaned, const std::string& raw);

  static std::filesystem::path audioFolder();
  // 16 kHz mono samples as a 16-bit WAV file "<name>.wav" in the audio folder.
  static std::filesystem::path writeAudio(std::span<const float> samples, const std::string& name);
  static std::filesystem::path importAudioURL();
  static std::filesystem::path adoptAudio(const std::filesystem::path& source, const std::string& name);
};

}  // namespace tessary::dictation
