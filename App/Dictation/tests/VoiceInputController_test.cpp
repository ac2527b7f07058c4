#include "App/Dictation/VoiceInputController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tessary::dictation {
namespace {

using Trouble = VoiceInputController::Trouble;

// A field, a microphone and a scripted stream of partial transcripts.
struct Fixture {
  std::mutex mutex;
  std::string field;
  bool modelsReady = true;
  int modelsRequiredShown = 0;
  bool micFree = true;
  bool allowed = true;
  std::vector<std::string> claims, releases;
  std::vector<std::string> segments;
  std::function<void(int)> beforeSegment;  // index of the segment about to come
  std::optional<std::string> failure;
  VocabularySnapshot vocabulary = VocabularySnapshot::none();

  VoiceInputController::Binding binding() {
    return {[this] {
              std::lock_guard lock(mutex);
              return field;
            },
            [this](const std::string& t) {
              std::lock_guard lock(mutex);
              field = t;
            }};
  }
  void type(const std::string& t) {
    std::lock_guard lock(mutex);
    field = t;
  }

  VoiceInputController::Services services() {
    VoiceInputController::Services s;
    s.modelsReady = [this] { return modelsReady; };
    s.showModelsRequired = [this] { ++modelsRequiredShown; };
    s.claimMicrophone = [this]() -> std::optional<std::string> {
      if (!micFree) return std::nullopt;
      claims.push_back("token");
      return "token";
    };
    s.releaseMicrophone = [this](const std::string& t) { releases.push_back(t); };
    s.microphoneAllowed = [this] { return allowed; };
    s.dictationLanguage = [] { return std::string("en"); };
    s.vocabulary = [this] { return vocabulary; };
    s.transcribe = [this](const std::string&, const std::function<void()>& started,
                          const std::function<bool(const std::string&)>& onSegment) {
      started();
      for (std::size_t i = 0; i < segments.size(); ++i) {
        if (beforeSegment) beforeSegment(static_cast<int>(i));
        if (!onSegment(segments[i])) return;
      }
      if (failure) throw std::runtime_error(*failure);
    };
    return s;
  }
};

void runToEnd(VoiceInputController& controller) {
  if (auto task = controller.task()) task->wait();
}

TEST(VoiceInputController, WritesEachPartialAfterTheFieldsText) {
  struct Case {
    std::string start;
    std::vector<std::string> segments;
    std::string result;
  };
  const Case cases[] = {
      {"", {"hello", " hello world "}, "hello world"},
      {"Hello", {"world", "world again"}, "Hello world again"},
      {"Hello ", {"world"}, "Hello world"},
      {"Hello\n", {"world"}, "Hello\nworld"},
      {"Hello", {"   "}, "Hello "},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.field = c.start;
    f.segments = c.segments;
    VoiceInputController controller(f.services());
    controller.start(f.binding());
    runToEnd(controller);
    EXPECT_EQ(f.field, c.result) << c.start;
    EXPECT_FALSE(controller.isListening());
    EXPECT_EQ(f.releases.size(), 1u);
    EXPECT_FALSE(controller.trouble());
  }
}

TEST(VoiceInputController, TypingIntoTheFieldEndsTheSessionQuietly) {
  Fixture f;
  f.field = "Note:";
  f.segments = {"one", "one two", "one two three"};
  f.beforeSegment = [&](int i) {
    if (i == 2) f.type("Note: mine");
  };
  VoiceInputController controller(f.services());
  controller.start(f.binding());
  runToEnd(controller);
  EXPECT_EQ(f.field, "Note: mine");
  EXPECT_FALSE(controller.trouble());
  EXPECT_EQ(f.releases.size(), 1u);
}

TEST(VoiceInputController, RefusalsAndFailures) {
  Fixture models;
  models.modelsReady = false;
  VoiceInputController a(models.services());
  a.start(models.binding());
  EXPECT_EQ(models.modelsRequiredShown, 1);
  EXPECT_FALSE(a.trouble());
  EXPECT_TRUE(models.claims.empty());

  Fixture busy;
  busy.micFree = false;
  VoiceInputController b(busy.services());
  b.start(busy.binding());
  EXPECT_EQ(b.trouble(), (Trouble{Trouble::Case::busyElsewhere, {}}));

  Fixture denied;
  denied.allowed = false;
  denied.segments = {"never"};
  VoiceInputController c(denied.services());
  c.start(denied.binding());
  runToEnd(c);
  EXPECT_EQ(c.trouble(), (Trouble{Trouble::Case::permissionDenied, {}}));
  EXPECT_EQ(denied.field, "");
  EXPECT_EQ(denied.releases.size(), 1u);

  Fixture failing;
  failing.failure = std::string(200, 'e');
  VoiceInputController d(failing.services());
  d.start(failing.binding());
  runToEnd(d);
  ASSERT_TRUE(d.trouble());
  EXPECT_EQ(d.trouble()->detail, std::string(120, 'e'));
  EXPECT_EQ(VoiceInputController::noticeText(d.trouble(), true)->message, "The microphone couldn\u2019t start.");
  EXPECT_EQ(VoiceInputController::noticeText(std::nullopt, true)->label, "vocabulary off");
  EXPECT_FALSE(VoiceInputController::noticeText(std::nullopt, false));
}

TEST(VoiceInputController, StopEndsTheSessionAndKeepsWhatWasWritten) {
  Fixture f;
  std::atomic<bool> release = false;
  f.segments = {"first", "first second"};
  f.beforeSegment = [&](int i) {
    if (i == 1)
      while (!release && !isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  VoiceInputController controller(f.services());
  controller.start(f.binding());
  while (f.binding().get() != "first") std::this_thread::sleep_for(std::chrono::milliseconds(1));
  controller.start(f.binding());  // a second start while listening does nothing
  EXPECT_EQ(f.claims.size(), 1u);
  controller.stop();
  EXPECT_EQ(f.field, "first");
  EXPECT_FALSE(controller.session());
  EXPECT_FALSE(controller.stopping());
  EXPECT_EQ(f.releases.size(), 1u);
}

TEST(MicButtonTexts, HelpAndAccessibility) {
  EXPECT_EQ(MicButtonTexts::of(false, false).help, "Dictate on-device (type or talk)");
  EXPECT_EQ(MicButtonTexts::of(true, false).help, "Stop dictation");
  EXPECT_EQ(MicButtonTexts::of(true, true).help.back(), 's');  // no final period
  EXPECT_EQ(MicButtonTexts::of(true, false).accessibilityValue, "Listening");
  EXPECT_EQ(MicButtonTexts::of(false, false).accessibilityLabel, "Dictate");
}

}  // namespace
}  // namespace tessary::dictation
