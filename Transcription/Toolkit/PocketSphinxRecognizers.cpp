#include "Transcription/Toolkit/PocketSphinxRecognizers.h"

#include <mutex>
#include <optional>
#include <utility>

#include "Core/Base/TessaryError.h"
#include "Transcription/Toolkit/PocketSphinxSession.h"

namespace tessary::speechkit {

namespace {

// A session once the model is loaded; every call before that fails. With a
// running guess it loads a second decoder that follows the audio.
class LoadedSession {
 public:
  LoadedSession(PauseSettings pauses, bool runningGuess) : pauses_(pauses), runningGuess_(runningGuess) {}

  void load(const std::filesystem::path& folder) {
    auto settling = std::make_shared<PocketSphinxDecoder>(folder);
    auto live = runningGuess_ ? std::make_shared<PocketSphinxDecoder>(folder) : nullptr;
    session_.emplace(std::move(settling), std::move(live), pauses_);
  }
  PocketSphinxSession& operator*() {
    if (!session_) throw TessaryError::unsupported("The speech recognizer has no model loaded");
    return *session_;
  }
  PocketSphinxSession* operator->() { return &**this; }

 private:
  PauseSettings pauses_;
  bool runningGuess_;
  std::optional<PocketSphinxSession> session_;
};

// Nothing to fetch: the models come with the system's packages, so loading
// from the folder is all there is.
void loadWithProgress(LoadedSession& session, const std::filesystem::path& folder,
                      const ProgressHandler& progress) {
  session.load(folder);
  if (progress) progress(1.0);
}

class Streaming final : public StreamingRecognizer {
 public:
  explicit Streaming(PauseSettings pauses) : session_(pauses, true) {}

  void loadModels(const std::filesystem::path& folder) override { session_.load(folder); }
  void downloadAndLoadModels(const std::filesystem::path& folder, const ProgressHandler& progress) override {
    loadWithProgress(session_, folder, progress);
  }
  void reset() override { session_->reset(); }
  void append(const PCMBuffer& buffer) override { session_->queue(buffer.samples); }
  void processBufferedAudio() override { session_->processQueued(); }
  std::string partialTranscript() const override { return session_->runningTranscript(); }
  std::vector<TokenTiming> takeTokenTimings() override { return session_->takeTokens(); }
  std::string finish() override { return session_->finish(); }

 private:
  mutable LoadedSession session_;
};

class Offline final : public OfflineRecognizer {
 public:
  explicit Offline(PauseSettings pauses) : session_(pauses, false) {}

  void loadModels(const std::filesystem::path& folder) override {
    std::lock_guard lock(mutex_);
    session_.load(folder);
  }
  void downloadAndLoadModels(const std::filesystem::path& folder, const ProgressHandler& progress) override {
    std::lock_guard lock(mutex_);
    loadWithProgress(session_, folder, progress);
  }
  // One whole transcription per call; concurrent callers take turns.
  TimedTranscript transcribeWithTimings(std::span<const float> samples) override {
    std::lock_guard lock(mutex_);
    session_->reset();
    session_->queue(samples);
    TimedTranscript result;
    result.text = session_->finish();
    result.tokenTimings = session_->tokens();
    session_->reset();
    return result;
  }

 private:
  std::mutex mutex_;
  LoadedSession session_;
};

class Multilingual final : public MultilingualStreamingRecognizer {
 public:
  explicit Multilingual(PauseSettings pauses) : session_(pauses, true) {}

  void loadModels(const std::filesystem::path& folder) override { session_.load(folder); }
  void reset() override {
    session_->reset();
    lastPartial_.clear();
  }
  // The model was chosen by language when its folder was; nothing to switch.
  void setLanguage(const std::optional<std::string>&) override {}
  void setPartialCallback(std::function<void(const std::string&)> callback) override {
    callback_ = std::move(callback);
  }
  void process(std::span<const float> samples) override {
    session_->queue(samples);
    session_->processQueued();
    std::string partial = session_->runningTranscript();
    if (callback_ && partial != lastPartial_) callback_(partial);
    lastPartial_ = std::move(partial);
  }
  std::string finish() override { return session_->finish(); }
  TimedTranscript finishWithTokenTimings() override {
    TimedTranscript result;
    result.text = session_->finish();
    result.tokenTimings = session_->tokens();
    return result;
  }

 private:
  LoadedSession session_;
  std::function<void(const std::string&)> callback_;
  std::string lastPartial_;
};

}  // namespace

std::unique_ptr<StreamingRecognizer> makePocketSphinxStreamingRecognizer(PauseSettings pauses) {
  return std::make_unique<Streaming>(pauses);
}

std::unique_ptr<OfflineRecognizer> makePocketSphinxOfflineRecognizer(PauseSettings pauses) {
  return std::make_unique<Offline>(pauses);
}

std::unique_ptr<MultilingualStreamingRecognizer> makePocketSphinxMultilingualRecognizer(
    PauseSettings pauses) {
  return std::make_unique<Multilingual>(pauses);
}

}  // namespace tessary::speechkit
