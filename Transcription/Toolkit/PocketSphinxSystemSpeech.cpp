#include "Transcription/Toolkit/PocketSphinxSystemSpeech.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <utility>

#include "Core/Runtime/Task.h"
#include "Core/Text/Text.h"
#include "Transcription/Toolkit/PocketSphinxSession.h"

namespace tessary::speechkit {

namespace {

// "en-us" gives "en_US".
std::string identifierOfFolderName(const std::string& name) {
  const std::size_t dash = name.find('-');
  if (dash == std::string::npos) return name;
  return name.substr(0, dash) + "_" + text::uppercased(name.substr(dash + 1));
}

class RecognitionTask final : public SpeechRecognitionTask {
 public:
  void start(std::shared_ptr<PocketSphinxDecoder> decoder, PauseSettings pauses,
             std::shared_ptr<SpeechAudioBufferRequest> request, SpeechResultHandler handler) {
    auto cancelled = cancelled_;
    work_ = spawn([decoder = std::move(decoder), pauses, request = std::move(request),
                   handler = std::move(handler), cancelled] {
      const auto deliver = [&](const std::optional<SpeechRecognitionResult>& result,
                               std::exception_ptr error) {
        if (!cancelled->load()) handler(result, std::move(error));
      };
      try {
        PocketSphinxSession session(decoder, nullptr, pauses);
        std::string lastPartial;
        while (auto buffer = request->nextBuffer()) {
          session.queue(buffer->samples);
          session.processQueued();
          if (!request->shouldReportPartialResults) continue;
          // Only settled text: PocketSphinx's running guess can be longer than,
          // and differ from, what the utterance settles to, and callers may
          // keep the longest text they saw.
          std::string partial = session.settledText();
          if (!partial.empty() && partial != lastPartial) {
            lastPartial = partial;
            deliver(SpeechRecognitionResult{std::move(partial), false}, nullptr);
          }
        }
        deliver(SpeechRecognitionResult{session.finish(), true}, nullptr);
      } catch (...) {
        deliver(std::nullopt, std::current_exception());
      }
    });
  }

  void cancel() override {
    cancelled_->store(true);
    if (work_.valid()) work_.cancel();
  }

 private:
  std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
  tessary::Task<void> work_;
};

class Recognizer final : public SystemSpeechRecognizer {
 public:
  Recognizer(SpeechLocale locale, std::filesystem::path folder, std::shared_ptr<PocketSphinxDecoderPool> pool,
             PauseSettings pauses)
      : locale_(std::move(locale)), folder_(std::move(folder)), pool_(std::move(pool)), pauses_(pauses) {}

  SpeechLocale locale() const override { return locale_; }
  bool isAvailable() const override { return PocketSphinxModels::folderReadiness(folder_).isReady(); }
  bool supportsOnDeviceRecognition() const override { return true; }

  std::shared_ptr<SpeechRecognitionTask> recognitionTask(std::shared_ptr<SpeechAudioBufferRequest> request,
                                                         SpeechResultHandler handler) override {
    auto task = std::make_shared<RecognitionTask>();
    std::shared_ptr<PocketSphinxDecoder> decoder;
    try {
      decoder = pool_->borrow(folder_);
    } catch (...) {
      handler(std::nullopt, std::current_exception());
      return task;
    }
    task->start(std::move(decoder), pauses_, std::move(request), std::move(handler));
    return task;
  }

 private:
  SpeechLocale locale_;
  std::filesystem::path folder_;
  std::shared_ptr<PocketSphinxDecoderPool> pool_;
  PauseSettings pauses_;
};

class Service final : public SystemSpeech {
 public:
  Service(std::shared_ptr<const PocketSphinxModels> models, PauseSettings pauses)
      : models_(std::move(models)), pauses_(pauses) {}

  SpeechAuthorizationStatus authorizationStatus() override { return SpeechAuthorizationStatus::authorized; }
  SpeechAuthorizationStatus requestAuthorization() override { return SpeechAuthorizationStatus::authorized; }

  std::vector<SpeechLocale> supportedLocales() override {
    std::vector<SpeechLocale> locales;
    for (const auto& folder : models_->readyFolders()) {
      locales.push_back(SpeechLocale::fromIdentifier(identifierOfFolderName(folder.filename().string())));
    }
    return locales;
  }

  SpeechLocale currentLocale() override { return localeFromEnvironment(); }

  std::shared_ptr<SystemSpeechRecognizer> makeRecognizer(const SpeechLocale& locale) override {
    auto folder = models_->folderFor(locale.identifier);
    if (!folder) return nullptr;
    return std::make_shared<Recognizer>(locale, *folder, pool_, pauses_);
  }

 private:
  std::shared_ptr<const PocketSphinxModels> models_;
  PauseSettings pauses_;
  std::shared_ptr<PocketSphinxDecoderPool> pool_ = PocketSphinxDecoderPool::make();
};

}  // namespace

std::unique_ptr<SystemSpeech> makePocketSphinxSystemSpeech(std::shared_ptr<const PocketSphinxModels> models,
                                                           PauseSettings pauses) {
  return std::make_unique<Service>(std::move(models), pauses);
}

SpeechLocale localeFromEnvironment() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (!value || !*value) continue;
    std::string identifier(value);
    identifier = identifier.substr(0, identifier.find_first_of(".@"));
    if (identifier.empty() || identifier == "C" || identifier == "POSIX") break;
    return SpeechLocale::fromIdentifier(identifier);
  }
  return SpeechLocale::fromIdentifier("en_US");
}

}  // namespace tessary::speechkit
