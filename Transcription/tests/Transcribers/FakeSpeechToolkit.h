// A scripted speech toolkit for the transcriber tests: recognisers return
// texts and timings the test gives them and log every call, downloads run a
// test-supplied action, and the system recogniser plays back scripted results.
#pragma once

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Core/Runtime/Task.h"
#include "Transcription/Toolkit/SpeechToolkit.h"

namespace tessary::testing {

using namespace speechkit;

// Calls seen by the fakes, in order, from any thread.
class CallLog {
 public:
  void add(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  int count(const std::string& call) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(calls_.begin(), calls_.end(), call));
  }
  void clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

// What the unified and multilingual fakes say.
struct RecognizerScript {
  std::vector<std::string> partials;  // the partial text after the 1st, 2nd, ... process call
  std::string finalText;
  std::vector<TokenTiming> tokens;  // the final token timings
  std::function<void()> onProcess;  // runs inside every process call (may throw)
  bool failLoad = false;
};

inline TokenTiming token(std::string text, double start, double end) {
  return {std::move(text), 0, start, end, 1};
}

class FakeStreaming final : public StreamingRecognizer {
 public:
  FakeStreaming(std::shared_ptr<CallLog> log, std::shared_ptr<RecognizerScript> script, std::string language)
      : log_(std::move(log)), script_(std::move(script)), language_(std::move(language)) {}
  void loadModels(const std::filesystem::path& folder) override {
    log_->add("live.load:" + language_ + ":" + folder.filename().string());
    if (script_->failLoad) throw std::runtime_error("load failed");
  }
  void downloadAndLoadModels(const std::filesystem::path&, const ProgressHandler&) override {}
  void reset() override {
    log_->add("live.reset:" + language_);
    processed_ = 0;
  }
  void append(const PCMBuffer& buffer) override {
    log_->add("live.append:" + std::to_string(buffer.samples.size()));
  }
  void processBufferedAudio() override {
    ++processed_;
    if (script_->onProcess) script_->onProcess();
  }
  std::string partialTranscript() const override {
    if (processed_ == 0 || script_->partials.empty()) return "";
    return script_->partials[std::min(processed_, script_->partials.size()) - 1];
  }
  std::vector<TokenTiming> takeTokenTimings() override { return {}; }
  std::string finish() override {
    log_->add("live.finish");
    return script_->finalText;
  }

 private:
  std::shared_ptr<CallLog> log_;
  std::shared_ptr<RecognizerScript> script_;
  std::string language_;
  std::size_t processed_ = 0;
};

class FakeOffline final : public OfflineRecognizer {
 public:
  FakeOffline(std::shared_ptr<CallLog> log, std::shared_ptr<RecognizerScript> script, std::string language)
      : log_(std::move(log)), script_(std::move(script)), language_(std::move(language)) {}
  void loadModels(const std::filesystem::path&) override {
    log_->add("offline.load:" + language_);
    if (script_->failLoad) throw std::runtime_error("load failed");
  }
  void downloadAndLoadModels(const std::filesystem::path&, const ProgressHandler&) override {}
  TimedTranscript transcribeWithTimings(std::span<const float> samples) override {
    log_->add("offline.transcribe:" + language_ + ":" + std::to_string(samples.size()));
    return {script_->finalText, script_->tokens};
  }

 private:
  std::shared_ptr<CallLog> log_;
  std::shared_ptr<RecognizerScript> script_;
  std::string language_;
};

class FakeMultilingual final : public MultilingualStreamingRecognizer {
 public:
  FakeMultilingual(std::shared_ptr<CallLog> log, std::shared_ptr<RecognizerScript> script)
      : log_(std::move(log)), script_(std::move(script)) {}
  void loadModels(const std::filesystem::path& folder) override {
    log_->add("nemotron.load:" + folder.string());
    if (script_->failLoad) throw std::runtime_error("load failed");
  }
  void reset() override {
    log_->add("nemotron.reset");
    processed_ = 0;
  }
  void setLanguage(const std::optional<std::string>& code) override {
    log_->add("nemotron.language:" + code.value_or("none"));
  }
  void setPartialCallback(std::function<void(const std::string&)> callback) override {
    callback_ = std::move(callback);
  }
  void process(std::span<const float> samples) override {
    log_->add("nemotron.process:" + std::to_string(samples.size()));
    ++processed_;
    if (script_->onProcess) script_->onProcess();
    if (callback_ && !script_->partials.empty()) {
      callback_(script_->partials[std::min(processed_, script_->partials.size()) - 1]);
    }
  }
  std::string finish() override {
    log_->add("nemotron.finish");
    return script_->finalText;
  }
  TimedTranscript finishWithTokenTimings() override {
    log_->add("nemotron.finishWithTimings");
    return {script_->finalText, script_->tokens};
  }

 private:
  std::shared_ptr<CallLog> log_;
  std::shared_ptr<RecognizerScript> script_;
  std::function<void(const std::string&)> callback_;
  std::size_t processed_ = 0;
};

// One scripted event of a system recognition task: a result or an error.
struct SystemEvent {
  std::optional<SpeechRecognitionResult> result;
  std::string error;  // used when there is no result
};

class FakeSystemRecognizer final : public SystemSpeechRecognizer {
 public:
  SpeechLocale locale_;
  bool available = true;
  bool onDevice = true;
  std::vector<SystemEvent> events;  // played once the audio has ended
  std::shared_ptr<CallLog> log;

  SpeechLocale locale() const override { return locale_; }
  bool isAvailable() const override { return available; }
  bool supportsOnDeviceRecognition() const override { return onDevice; }

  class PlaybackTask final : public SpeechRecognitionTask {
   public:
    void cancel() override { cancelled->store(true); }
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
  };

  std::shared_ptr<SpeechRecognitionTask> recognitionTask(std::shared_ptr<SpeechAudioBufferRequest> request,
                                                         SpeechResultHandler handler) override {
    auto task = std::make_shared<PlaybackTask>();
    log->add(std::string("system.task:onDevice=") + (request->requiresOnDeviceRecognition ? "yes" : "no") +
             ":partials=" + (request->shouldReportPartialResults ? "yes" : "no"));
    spawnDetached([request, handler, events = events, cancelled = task->cancelled, log = log] {
      std::size_t samples = 0;
      while (auto buffer = request->nextBuffer()) samples += buffer->samples.size();
      log->add("system.audio:" + std::to_string(samples));
      for (const SystemEvent& event : events) {
        if (cancelled->load()) return;
        if (event.result) {
          handler(event.result, nullptr);
        } else {
          handler(std::nullopt, std::make_exception_ptr(std::runtime_error(event.error)));
        }
      }
    });
    return task;
  }
};

class FakeSystemSpeech final : public SystemSpeech {
 public:
  SpeechAuthorizationStatus status = SpeechAuthorizationStatus::authorized;
  SpeechAuthorizationStatus answer = SpeechAuthorizationStatus::authorized;
  std::vector<SpeechLocale> supported;
  SpeechLocale current = SpeechLocale::fromIdentifier("en_US");
  // Made per locale; none gives no recogniser.
  std::function<std::shared_ptr<FakeSystemRecognizer>(const SpeechLocale&)> make;
  std::shared_ptr<CallLog> log;

  SpeechAuthorizationStatus authorizationStatus() override { return status; }
  SpeechAuthorizationStatus requestAuthorization() override {
    log->add("system.requestAuthorization");
    return answer;
  }
  std::vector<SpeechLocale> supportedLocales() override { return supported; }
  SpeechLocale currentLocale() override { return current; }
  std::shared_ptr<SystemSpeechRecognizer> makeRecognizer(const SpeechLocale& locale) override {
    log->add("system.recognizer:" + locale.identifier);
    return make ? make(locale) : nullptr;
  }
};

class FakeSpeechToolkit final : public SpeechToolkit {
 public:
  explicit FakeSpeechToolkit(std::filesystem::path root) : root_(std::move(root)) {
    system.log = log;
    installed = [this](std::string_view) { return AssetReadiness::ready(root_ / "installed"); };
  }

  std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
  std::shared_ptr<RecognizerScript> unified = std::make_shared<RecognizerScript>();
  std::shared_ptr<RecognizerScript> nemotron = std::make_shared<RecognizerScript>();
  std::function<AssetReadiness(std::string_view)> installed;
  // Downloads; the defaults do nothing.
  std::function<void(std::string_view code, long long chunkMs, const std::optional<std::filesystem::path>&,
                     const ProgressHandler&)>
      onVariantDownload;
  std::function<void(std::string_view subfolder, const std::filesystem::path& destination,
                     const ProgressHandler&, const std::function<bool(std::string_view)>& skip)>
      onSubfolderDownload;
  // Unified downloads, by "streaming" or "offline".
  std::function<void(const std::string& kind, const std::filesystem::path& folder, const ProgressHandler&)>
      onUnifiedDownload;
  FakeSystemSpeech system;

  std::filesystem::path defaultModelsRoot() const override { return root_ / "default-models"; }
  AssetReadiness installedModelReadiness(std::string_view code) const override {
    log->add("installed:" + std::string(code));
    return installed(code);
  }
  std::filesystem::path downloadMultilingualVariant(std::string_view code, long long chunkMs,
                                                    const std::optional<std::filesystem::path>& destination,
                                                    bool includeEncoder,
                                                    const ProgressHandler& progress) override {
    log->add("download.variant:" + std::string(code) + ":" + std::to_string(chunkMs) + ":" +
             (destination ? destination->string() : "default") + ":" + (includeEncoder ? "encoder" : "-"));
    if (onVariantDownload) onVariantDownload(code, chunkMs, destination, progress);
    return root_ / "installed";
  }
  void downloadRepositorySubfolder(std::string_view repository, std::string_view subfolder,
                                   const std::filesystem::path& destination, const ProgressHandler& progress,
                                   const std::function<bool(std::string_view)>& skip) override {
    log->add("download.subfolder:" + std::string(repository) + ":" + std::string(subfolder));
    if (onSubfolderDownload) onSubfolderDownload(subfolder, destination, progress, skip);
  }

  std::unique_ptr<StreamingRecognizer> makeStreamingRecognizer(const RecognizerConfig& config,
                                                               EncoderPrecision) override {
    log->add("make.live:" + config.language + ":" + std::to_string(config.chunkFrames));
    return std::make_unique<DownloadingStreaming>(*this, config.language);
  }
  std::unique_ptr<OfflineRecognizer> makeOfflineRecognizer(const RecognizerConfig& config,
                                                           EncoderPrecision) override {
    log->add("make.offline:" + config.language + ":" + std::to_string(config.chunkFrames));
    return std::make_unique<DownloadingOffline>(*this, config.language);
  }
  std::unique_ptr<MultilingualStreamingRecognizer> makeMultilingualStreamingRecognizer() override {
    log->add("make.nemotron");
    return std::make_unique<FakeMultilingual>(log, nemotron);
  }
  SystemSpeech& systemSpeech() override { return system; }

 private:
  // The unified fakes with a download hook in front.
  class DownloadingStreaming final : public StreamingRecognizer {
   public:
    DownloadingStreaming(FakeSpeechToolkit& owner, std::string language)
        : owner_(owner), inner_(owner.log, owner.unified, std::move(language)) {}
    void loadModels(const std::filesystem::path& folder) override { inner_.loadModels(folder); }
    void downloadAndLoadModels(const std::filesystem::path& folder,
                               const ProgressHandler& progress) override {
      owner_.log->add("download.unified:streaming");
      if (owner_.onUnifiedDownload) owner_.onUnifiedDownload("streaming", folder, progress);
    }
    void reset() override { inner_.reset(); }
    void append(const PCMBuffer& buffer) override { inner_.append(buffer); }
    void processBufferedAudio() override { inner_.processBufferedAudio(); }
    std::string partialTranscript() const override { return inner_.partialTranscript(); }
    std::vector<TokenTiming> takeTokenTimings() override { return inner_.takeTokenTimings(); }
    std::string finish() override { return inner_.finish(); }

   private:
    FakeSpeechToolkit& owner_;
    FakeStreaming inner_;
  };
  class DownloadingOffline final : public OfflineRecognizer {
   public:
    DownloadingOffline(FakeSpeechToolkit& owner, std::string language)
        : owner_(owner), inner_(owner.log, owner.unified, std::move(language)) {}
    void loadModels(const std::filesystem::path& folder) override { inner_.loadModels(folder); }
    void downloadAndLoadModels(const std::filesystem::path& folder,
                               const ProgressHandler& progress) override {
      owner_.log->add("download.unified:offline");
      if (owner_.onUnifiedDownload) owner_.onUnifiedDownload("offline", folder, progress);
    }
    TimedTranscript transcribeWithTimings(std::span<const float> samples) override {
      return inner_.transcribeWithTimings(samples);
    }

   private:
    FakeSpeechToolkit& owner_;
    FakeOffline inner_;
  };

  std::filesystem::path root_;
};

}  // namespace tessary::testing
