// The recognisers of the speech toolkit, as the transcribers and rolling
// dictation see them. All audio is 16 kHz mono 32-bit float. Every operation
// may throw (a load, a decode, a cancellation); none is thread-safe on its
// own: a caller that shares a recogniser claims it through `useGate()` first.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Core/Domain/PCM.h"
#include "Transcription/Toolkit/ExclusiveUse.h"
#include "Transcription/Toolkit/RecognizerTypes.h"

namespace tessary::speechkit {

// Shared by every recogniser kind: one user at a time.
class SharedRecognizer {
 public:
  virtual ~SharedRecognizer() = default;
  const std::shared_ptr<UseGate>& useGate() const { return gate_; }

 private:
  std::shared_ptr<UseGate> gate_ = UseGate::make();
};

// The unified model's streaming form: audio arrives in pieces and a running
// transcript grows. Times of token timings count from the last reset.
class StreamingRecognizer : public SharedRecognizer {
 public:
  // Loads the model files of `folder`; throws when they cannot be loaded.
  virtual void loadModels(const std::filesystem::path& folder) = 0;
  // Downloads the models into `folder` when needed, then loads them.
  virtual void downloadAndLoadModels(const std::filesystem::path& folder,
                                     const ProgressHandler& progress) = 0;

  // Starts a new utterance: the running transcript and the token timings
  // not yet taken are emptied.
  virtual void reset() = 0;
  // Queues audio for `processBufferedAudio`.
  virtual void append(const PCMBuffer& buffer) = 0;
  // Runs the model over the queued audio.
  virtual void processBufferedAudio() = 0;
  // The running transcript so far (settled text and the current hypothesis).
  virtual std::string partialTranscript() const = 0;
  // The settled token timings produced since the last take (or reset); a
  // token once taken never changes.
  virtual std::vector<TokenTiming> takeTokenTimings() = 0;
  // Processes what is left and returns the final transcript text; the
  // remaining token timings can then be taken.
  virtual std::string finish() = 0;
};

// The unified model's offline form: a whole span of audio at once.
class OfflineRecognizer : public SharedRecognizer {
 public:
  virtual void loadModels(const std::filesystem::path& folder) = 0;
  virtual void downloadAndLoadModels(const std::filesystem::path& folder,
                                     const ProgressHandler& progress) = 0;

  // The text and token timings of `samples` (times from the first sample).
  virtual TimedTranscript transcribeWithTimings(std::span<const float> samples) = 0;
};

// The streaming multilingual model. Partial texts are handed to the callback
// while audio is processed.
class MultilingualStreamingRecognizer : public SharedRecognizer {
 public:
  virtual void loadModels(const std::filesystem::path& folder) = 0;
  virtual void reset() = 0;
  // None: detect the language.
  virtual void setLanguage(const std::optional<std::string>& localeCode) = 0;
  // Replaces the callback; an empty function removes it. It is called on the
  // thread that processes audio.
  virtual void setPartialCallback(std::function<void(const std::string&)> callback) = 0;
  virtual void process(std::span<const float> samples) = 0;
  virtual std::string finish() = 0;
  virtual TimedTranscript finishWithTokenTimings() = 0;
};

}  // namespace tessary::speechkit
