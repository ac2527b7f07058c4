// Dictation services whose microphone the test feeds: every chunk adds the
// word "word" to the recognised text.
#pragma once

#include "App/Dictation/Store/DictationIssue.h"
#include "App/MeetingLifecycle/DictationServices.h"
#include "Core/Runtime/Channel.h"

namespace tessary::lifecycle::test {

using dictation::DictationIssue;

struct FakeDictation : DictationServices {
  std::optional<DictationIssue> requiredModelsIssue() override { return modelsIssue; }
  AssetReadiness speechModelReadiness() override { return readiness; }
  std::string dictationLanguage() override { return "en"; }
  VocabularySnapshot vocabulary() override { return VocabularySnapshot::none(); }
  std::string frontApplication() override { return "org.gnome.TextEditor"; }
  bool accessibilityTrusted() override { return trusted; }
  bool canTypeLive() override { return true; }
  int microphoneAuthorization() override { return 3; }
  PCMChunkStream openMicrophone() override {
    if (openError) std::rethrow_exception(openError);
    std::lock_guard lock(mutex);
    microphone = Channel<PCMChunk>::make();
    return microphone;
  }
  void transcribe(PCMChunkStream chunks, const std::string&,
                  const std::function<void(const std::string&, bool)>& piece) override {
    std::string text;
    int n = 0;
    while (auto chunk = chunks->next()) {
      text += (n++ ? " " : "") + std::string("word");
      piece(text, false);
    }
    if (transcribeError) std::rethrow_exception(transcribeError);
    if (!text.empty()) piece(text, true);
  }
  bool isSpeechModelUnavailable(std::exception_ptr) override { return false; }
  void resetTyped() override { typedText.clear(); }
  void typeLive(const std::string& text) override { typedText = text; }
  std::string typed() override { return typedText; }
  void stopMicrophone() override {
    std::lock_guard lock(mutex);
    if (microphone) microphone->finish();
  }
  dictation::DictationResult cleanup(const std::string& text, const std::string&) override {
    return {"Message", CleanupState::cleaned, text + "."};
  }
  void anchorTypedText(std::size_t length) override { anchored = length; }
  void placeOnClipboard(const std::string& text) override { clipboard = text; }
  bool paste(const std::string& text, const std::string&) override {
    clipboard = text;
    if (focusMoved) return false;
    pasted.push_back(text);
    return true;
  }
  SourceApplication sourceApplication(const std::string& target) override { return {target, "Text Editor", false}; }
  std::optional<dictation::DictationSaveReport> save(const std::string& id, const std::string& text,
                                                      const dictation::DictationResult&, double,
                                                      const SourceApplication&) override {
    std::lock_guard lock(mutex);
    saved.emplace_back(id, text);
    return dictation::DictationSaveReport{};
  }
  void announceDictation(const std::string& id) override { announced.push_back(id); }
  bool feedAppDictations() override { return false; }
  void extractMemory(const std::string& id) override { extracted.push_back(id); }
  void speak(int chunks) {
    std::lock_guard lock(mutex);
    for (int i = 0; i < chunks; ++i) {
      PCMChunk chunk;
      chunk.samples.assign(1600, 0.1f);
      microphone->send(chunk);
    }
  }
  bool opened() {
    std::lock_guard lock(mutex);
    return microphone != nullptr;
  }
  std::vector<std::pair<std::string, std::string>> saves() {
    std::lock_guard lock(mutex);
    return saved;
  }

  std::mutex mutex;
  std::optional<DictationIssue> modelsIssue;
  AssetReadiness readiness = AssetReadiness::ready("/models/speech");
  bool trusted = true;
  std::exception_ptr openError, transcribeError;
  PCMChunkStream microphone;
  std::string typedText;
  std::vector<std::pair<std::string, std::string>> saved;  // document id, text
  std::optional<std::size_t> anchored;
  std::string clipboard;
  std::vector<std::string> pasted;
  bool focusMoved = false;
  std::vector<std::string> announced, extracted;
};

}  // namespace tessary::lifecycle::test
