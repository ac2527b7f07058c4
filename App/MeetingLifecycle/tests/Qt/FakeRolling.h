// Rolling dictation's services for the delegate's tests: a live recogniser
// that hears one word per chunk, no pauses, a re-hear that answers fixed
// words, a cleanup that capitalises, and a field that takes what is typed or
// pasted. The engine itself is the real one.
#pragma once

#include <mutex>

#include "App/MeetingLifecycle/RollingDictationServices.h"

namespace tessary::lifecycle::test {

struct WordPerChunk : RollingLiveRecognizer {
  std::vector<RollingWord> append(std::span<const float> samples) override {
    const double start = double(heard) / 16000.0;
    heard += samples.size();
    words.push_back({"word", start, double(heard) / 16000.0, false});
    return words;
  }
  std::vector<RollingWord> finish() override { return words; }
  std::size_t heard = 0;
  std::vector<RollingWord> words;
};

struct NoPauses : RollingPauseDetector {
  std::vector<double> pauses(std::span<const float>) override { return {}; }
};

struct FakeField : dictation::RollingDesktop, dictation::KeySink {
  std::optional<std::string> rewriteLive(const std::string&, const std::string& target,
                                         const dictation::SafeTextReplacer::Anchor&) override {
    text = target;
    return std::nullopt;
  }
  dictation::SafeTextReplacer::SentenceSwap replaceSentence(const dictation::SafeTextReplacer::SentenceSpan&,
                                                            const dictation::SafeTextReplacer::Anchor&,
                                                            const std::string&, const std::string& spliced) override {
    text = spliced;
    return {true, true, {}};
  }
  bool caretIsAt(const dictation::SafeTextReplacer::Anchor&, long) override { return true; }
  bool putCaret(const dictation::SafeTextReplacer::Anchor&, long) override { return true; }
  std::optional<int> frontPid() override { return 4242; }
  bool ownAppIsFrontmost() override { return false; }
  bool processRuns(int) override { return true; }
  void activate(int) override {}
  bool typingAllowed() override { return true; }
  bool pasteAtStop(const std::string& t, bool) override {
    std::lock_guard lock(mutex);
    pasted.push_back(t);
    text += t;
    return true;
  }
  void sleep(std::chrono::milliseconds) override {}
  bool postBackspace() override {
    if (!text.empty()) text.pop_back();
    return true;
  }
  bool postText(const std::string& t) override {
    text += t;
    return true;
  }
  std::mutex mutex;
  std::string text;
  std::vector<std::string> pasted;
};

struct FakeRolling : RollingDictationServices {
  bool rollingEnabled() override { return enabled; }
  std::string modeName(const std::string&) override { return mode; }
  bool routesToUnifiedEngine(const std::string&) override { return unified; }
  dictation::SafeTextReplacer::LiveStart captureLiveStart() override { return liveStart; }
  std::optional<int> frontPid() override { return 4242; }
  dictation::StreamingTextInserter& inserter() override { return typing; }
  dictation::RollingDesktop& desktop() override { return field; }
  void routeEngineLog(std::function<void(const std::string&)>) override {}
  void prepareForDictation(const std::optional<VoiceCleanupRequest>&) override { ++prepared; }
  void warm() override {}
  std::shared_ptr<RollingLiveRecognizer> startRecognizer(const std::string&) override {
    ++recognizersStarted;
    if (recognizerError) std::rethrow_exception(recognizerError);
    return std::make_shared<WordPerChunk>();
  }
  std::shared_ptr<RollingPauseDetector> startPauseDetector() override {
    if (pauseError) std::rethrow_exception(pauseError);
    return std::make_shared<NoPauses>();
  }
  std::vector<RollingWord> rehear(std::vector<float>, double, const std::string&) override {
    return {{"hello", 0.0, 0.05, true}, {"world.", 0.05, 0.09, true}};
  }
  dictation::DictationResult process(const std::string& text, const std::string& m) override {
    std::string cleaned = text;
    if (!cleaned.empty()) cleaned[0] = char(std::toupper(static_cast<unsigned char>(cleaned[0])));
    return {m, CleanupState::cleaned, cleaned};
  }

  dictation::SafeTextReplacer::LiveStart liveStart;  // no anchor unless a test gives one
  bool enabled = true;
  std::string mode = "Message";
  bool unified = true;
  std::exception_ptr recognizerError, pauseError;
  std::atomic<int> recognizersStarted{0};
  std::atomic<int> prepared{0};
  FakeField field;
  dictation::StreamingTextInserter typing{field};
};

}  // namespace tessary::lifecycle::test
