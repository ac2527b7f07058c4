// The loaded recognisers of the unified speech model, one streaming and one
// offline recogniser per language, kept for the whole process until the
// resource scheduler evicts speech recognition.
//
// A serialised service object. Loads run outside its lock, so two first uses
// of one language may both load; the one that finishes last is kept. A
// recogniser removed by `unload` stays alive while a caller still holds it.
// Callers share one streaming recogniser per language: claim it through its
// `useGate()` from the first reset to the last so audio never mixes.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "Core/Domain/AssetReadiness.h"
#include "Core/Domain/PCM.h"
#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "Transcription/Toolkit/Recognizers.h"
#include "Transcription/Toolkit/SpeechToolkit.h"
#include "Transcription/Transcribers/TranscriberValues.h"

namespace tessary {

class UnifiedModel {
 public:
  UnifiedModel(std::shared_ptr<speechkit::SpeechToolkit> toolkit,
               std::shared_ptr<ResourceScheduler> scheduler);

  // The process's model over the shared toolkit and scheduler.
  static const std::shared_ptr<UnifiedModel>& shared();

  // The loaded recogniser for the language, loading it on first use (after
  // making sure its files are in place; UnifiedSpeechUnavailable when not).
  std::shared_ptr<speechkit::StreamingRecognizer> liveRecognizer(UnifiedLanguage language);
  std::shared_ptr<speechkit::OfflineRecognizer> offlineRecognizer(UnifiedLanguage language);

  // Whether the model files for the language are in place; loads nothing.
  AssetReadiness readiness(UnifiedLanguage language) const;

  // Empties both caches.
  void unload();

  speechkit::SpeechToolkit& toolkit() const { return *toolkit_; }
  const std::shared_ptr<ResourceScheduler>& scheduler() const { return scheduler_; }

 private:
  std::shared_ptr<speechkit::SpeechToolkit> toolkit_;
  std::shared_ptr<ResourceScheduler> scheduler_;
  mutable std::mutex mutex_;
  std::map<UnifiedLanguage, std::shared_ptr<speechkit::StreamingRecognizer>> live_;
  std::map<UnifiedLanguage, std::shared_ptr<speechkit::OfflineRecognizer>> offline_;
};

namespace UnifiedResources {

// Empties the caches of `UnifiedModel::shared()`.
void unload();

}  // namespace UnifiedResources

// A 16 kHz mono buffer holding exactly `samples`; none when there are none.
std::optional<PCMBuffer> monoPCMBuffer(std::span<const float> samples);

}  // namespace tessary
