// The rolling session through scripted event lists, against a field played
// by a fake desktop (the real one is exercised by the replacer's tests).
#include "App/Dictation/Desktop/RollingDictationSession.h"

#include "Platform/Accessibility/Utf16Text.h"

#include <gtest/gtest.h>

#include <deque>

namespace tessary::dictation {
namespace {

namespace R = SafeTextReplacer;
using Case = WriteMode::Case;

// A field that holds text from the dictation's start; keys and accessibility
// writes both land in it unless scripted to refuse.
class FakeField : public RollingDesktop, public KeySink {
 public:
  std::string text;
  int front = 42;
  bool caretAtEnd = true;
  std::deque<std::string> rewriteRefusals;
  std::deque<std::string> swapRefusals;
  std::vector<std::string> pasted;
  bool pasteWorks = true;

  std::optional<std::string> rewriteLive(const std::string& typed, const std::string& target,
                                         const R::Anchor&) override {
    if (!rewriteRefusals.empty()) {
      auto r = rewriteRefusals.front();
      rewriteRefusals.pop_front();
      return r;
    }
    EXPECT_EQ(text, typed);
    text = target;
    return std::nullopt;
  }
  R::SentenceSwap replaceSentence(const R::SentenceSpan& span, const R::Anchor&, const std::string& typed,
                                  const std::string& spliced) override {
    if (!swapRefusals.empty()) {
      auto r = swapRefusals.front();
      swapRefusals.pop_front();
      return {false, false, r};
    }
    EXPECT_EQ(platform::ax::utf16Slice(text, span.location, span.length), span.expected);
    EXPECT_EQ(text, typed);
    text = spliced;
    return {true, true, {}};
  }
  bool caretIsAt(const R::Anchor&, long) override { return caretAtEnd; }
  bool putCaret(const R::Anchor&, long) override { return false; }
  std::optional<int> frontPid() override { return front; }
  bool ownAppIsFrontmost() override { return false; }
  bool processRuns(int) override { return true; }
  void activate(int) override {}
  bool typingAllowed() override { return true; }
  bool pasteAtStop(const std::string& t, bool) override {
    pasted.push_back(t);
    if (pasteWorks) text += t;
    return pasteWorks;
  }
  void sleep(std::chrono::milliseconds) override {}

  bool postBackspace() override {
    // Erase one character (ASCII in these scripts).
    if (!text.empty()) text.pop_back();
    return true;
  }
  bool postText(const std::string& t) override {
    text += t;
    return true;
  }
};

struct Harness {
  FakeField field;
  StreamingTextInserter inserter{field};
  std::vector<std::string> log;
  std::vector<std::string> captions;
  std::optional<RollingDictationSession> session;

  void start(std::string mode, bool typesLive, bool replaceable, bool terminal = false,
             std::function<DictationResult(const std::string&, const std::string&)> process = {}) {
    RollingDictationSession::Setup setup;
    setup.mode = std::move(mode);
    setup.typesLive = typesLive;
    setup.start = R::LiveStart{R::Anchor{{}, "Field", 42, 0, 0}, replaceable, terminal};
    setup.targetPID = 42;
    setup.caption = [this](const std::string& c) { captions.push_back(c); };
    setup.log = [this](const std::string& l) { log.push_back(l); };
    setup.process = std::move(process);
    session.emplace(std::move(setup), inserter, field);
  }
  bool logged(std::string_view line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
};

RollingWord word(std::string text, double start, double end) { return {std::move(text), start, end, false}; }

const std::vector<RollingWord> sentenceOne{word("hello", 0, 0.4), word("world.", 0.4, 1.0)};
std::vector<RollingWord> withTail() {
  auto words = sentenceOne;
  words.push_back(word("how", 1.2, 1.4));
  words.push_back(word("are", 1.4, 1.8));
  return words;
}

TEST(RollingDictationSession, InitialWriteModesAndThePreference) {
  EXPECT_EQ(RollingDictationSession::initialWriteMode(false, true, false, false), WriteMode::of(Case::atStop));
  EXPECT_EQ(RollingDictationSession::initialWriteMode(false, false, false, false), WriteMode::of(Case::stopped));
  EXPECT_EQ(RollingDictationSession::initialWriteMode(true, true, true, false), WriteMode::of(Case::inPlace));
  EXPECT_EQ(RollingDictationSession::initialWriteMode(true, true, true, true), WriteMode::of(Case::atStop));
  EXPECT_EQ(RollingDictationSession::initialWriteMode(true, true, false, false), WriteMode::of(Case::atStop));

  MemoryPreferenceStore store;
  EXPECT_TRUE(isRollingDictationEnabled(store));
  store.setValue("dictation.rolling", "false");
  EXPECT_TRUE(isRollingDictationEnabled(store));
  store.setValue("dictation.rolling", false);
  EXPECT_FALSE(isRollingDictationEnabled(store));
}

TEST(RollingDictationSession, InPlaceTypesLiveSwapsSentencesAndTheTail) {
  Harness h;
  h.start("Clean", true, true);
  ASSERT_EQ(h.session->writeMode(), WriteMode::of(Case::inPlace));
  h.session->handle(RollingEvent::live(sentenceOne));
  EXPECT_EQ(h.field.text, "hello world.");
  // The cleaned sentence arrives before its lock: it waits.
  h.session->handle(RollingEvent::cleaned(0, "Hello, world."));
  EXPECT_EQ(h.field.text, "hello world.");
  h.session->handle(RollingEvent::locked(0, "hello world.", 0, 1.0));
  h.session->applyWaiting();
  EXPECT_EQ(h.field.text, "Hello, world.");
  EXPECT_TRUE(h.logged("swap #0: replaced"));
  h.session->handle(RollingEvent::live(withTail()));
  EXPECT_EQ(h.field.text, "Hello, world. how are");

  h.session->markStopped();
  const auto outcome = h.session->finish({{"hello world.", "how are"}, {"Hello, world.", "How are you?"}, 0});
  EXPECT_EQ(h.field.text, "Hello, world. How are you?");
  EXPECT_EQ(outcome.text, "Hello, world. How are you?");
  EXPECT_TRUE(outcome.inField);
  EXPECT_EQ(outcome.typed, "Hello, world. How are you?");
  EXPECT_TRUE(h.logged("swap tail: replaced"));
  EXPECT_TRUE(h.logged("finish: field in place, holds the cleaned text: yes"));
  EXPECT_EQ(h.captions.back(), outcome.text);
}

TEST(RollingDictationSession, WordsOnASentencesEdgeBelongToThatSentence) {
  Harness h;
  h.start("Clean", true, true);
  h.session->handle(RollingEvent::live({word("one.", 0, 1.0), word("two", 1.0, 1.0), word("three", 1.0, 2.0)}));
  // "two" has its midpoint exactly at the sentence's end.
  const auto span = h.session->sentenceSpan("One. Two.", 1.0);
  ASSERT_TRUE(span);
  EXPECT_EQ(span->expected, "one. two");
  EXPECT_EQ(span->location, 0);
  h.session->handle(RollingEvent::locked(0, "one. two", 0, 1.0));
  h.session->handle(RollingEvent::cleaned(0, "One. Two."));
  EXPECT_EQ(h.session->liveTextAfter(h.session->document().cleanedUntil), "three");
  EXPECT_EQ(h.field.text, "One. Two. three");
  EXPECT_EQ(h.session->sentenceSpan("x", 2.0)->location, 10);  // one past "One. Two."
}

TEST(RollingDictationSession, ThreeTypingRefusalsInARowEndWritingInPlace) {
  for (int refusals : {2, 3}) {
    Harness h;
    h.start("Clean", true, true);
    for (int i = 0; i < refusals; ++i) h.field.rewriteRefusals.push_back("the caret could not be read");
    std::vector<RollingWord> words;
    for (int i = 0; i < 3; ++i) {
      words.push_back(word("w" + std::to_string(i), i, i + 0.5));
      h.session->handle(RollingEvent::live(words));
    }
    if (refusals == 2) {
      EXPECT_EQ(h.session->writeMode(), WriteMode::of(Case::inPlace));
      EXPECT_EQ(h.field.text, "w0 w1 w2");
    } else {
      // Given up with the caret at the end: the words go on by keys.
      EXPECT_EQ(h.session->writeMode().kind, Case::liveOnly);
      EXPECT_TRUE(h.logged("typing refused (3 in a row): the caret could not be read"));
      EXPECT_TRUE(h.logged("swap refused (typing: the caret could not be read); the caret is still at the end, so "
                           "the spoken words keep being typed"));
      EXPECT_EQ(h.field.text, "w0 w1 w2");
    }
  }
}

TEST(RollingDictationSession, SwapsAreRetriedThreeTimes) {
  Harness h;
  h.start("Clean", true, true);
  h.field.swapRefusals = {"the write did not land", "the write did not land"};
  h.session->handle(RollingEvent::live(sentenceOne));
  h.session->handle(RollingEvent::locked(0, "hello world.", 0, 1.0));
  h.session->handle(RollingEvent::cleaned(0, "Hello world."));
  EXPECT_TRUE(h.logged("swap #0: replaced on attempt 3"));
  EXPECT_EQ(h.field.text, "Hello world.");

  Harness refused;
  refused.start("Clean", true, true);
  refused.field.caretAtEnd = false;
  refused.field.swapRefusals = {"a", "b", "c"};
  refused.session->handle(RollingEvent::live(sentenceOne));
  refused.session->handle(RollingEvent::locked(0, "hello world.", 0, 1.0));
  refused.session->handle(RollingEvent::cleaned(0, "Hello world."));
  EXPECT_EQ(refused.session->writeMode(), WriteMode::of(Case::stopped));
  EXPECT_TRUE(refused.logged("swap refused (#0: c); the caret or focus moved, so nothing more is written"));
  EXPECT_EQ(refused.field.text, "hello world.");
}

TEST(RollingDictationSession, AtStopPastesOnceWithoutLineBreaksInATerminal) {
  Harness h;
  h.start("Clean", true, false, true);
  ASSERT_EQ(h.session->writeMode(), WriteMode::of(Case::atStop));
  h.session->handle(RollingEvent::live(sentenceOne));
  h.session->handle(RollingEvent::locked(0, "hello world.", 0, 1.0));
  h.session->handle(RollingEvent::cleaned(0, "Hello\nworld."));
  EXPECT_EQ(h.field.text, "");
  EXPECT_EQ(h.captions.back(), "Hello\nworld.");
  h.session->markStopped();
  const auto outcome = h.session->finish({{"hello world.", ""}, {"Hello\nworld.", ""}, 0});
  EXPECT_EQ(h.field.pasted, std::vector<std::string>{"Hello world."});
  EXPECT_EQ(outcome.text, "Hello\nworld.");
  EXPECT_TRUE(outcome.inField);
  EXPECT_EQ(outcome.typed, "Hello world.");

  Harness moved;
  moved.start("Clean", true, false);
  moved.field.front = 7;  // another application took the front
  const auto lost = moved.session->finish({{"hi"}, {"Hi."}, 0});
  EXPECT_TRUE(moved.field.pasted.empty());
  EXPECT_FALSE(lost.inField);
  EXPECT_TRUE(moved.logged("after Stop: the dictation's app is no longer in front \u2014 nothing is typed or pasted"));
}

TEST(RollingDictationSession, WithoutTypingNothingIsWrittenAndNothingIsInTheField) {
  Harness h;
  h.start("Clean", false, true);
  EXPECT_EQ(h.session->writeMode(), WriteMode::of(Case::stopped));
  h.session->handle(RollingEvent::live(sentenceOne));
  h.session->handle(RollingEvent::locked(0, "hello world.", 0, 1.0));
  h.session->handle(RollingEvent::cleaned(0, "Hello world."));
  const auto outcome = h.session->finish({{"hello world.", ""}, {"Hello world.", ""}, 0});
  EXPECT_EQ(h.field.text, "");
  EXPECT_FALSE(outcome.inField);
  EXPECT_EQ(outcome.text, "Hello world.");
}

TEST(RollingDictationSession, EmailGetsAFinalPassThatKeepsTheFieldsState) {
  for (const std::string answer : {"Dear team, hello world.", "Hello world.", ""}) {
    Harness h;
    h.start("EMAIL", true, true, false, [&](const std::string& raw, const std::string& mode) {
      EXPECT_EQ(raw, "hello world.");
      EXPECT_EQ(mode, "EMAIL");
      return DictationResult{mode, answer.empty() ? CleanupState::failed : CleanupState::cleaned, answer};
    });
    h.session->handle(RollingEvent::live(sentenceOne));
    h.session->handle(RollingEvent::locked(0, "hello world.", 0, 1.0));
    h.session->handle(RollingEvent::cleaned(0, "Hello world."));
    h.session->markStopped();
    const auto outcome = h.session->finish({{"hello world.", ""}, {"Hello world.", ""}, 0});
    const std::string expected = answer.empty() ? "Hello world." : answer;
    EXPECT_EQ(outcome.text, expected);
    EXPECT_EQ(h.field.text, expected);
    EXPECT_TRUE(outcome.inField) << answer;
    EXPECT_EQ(h.logged("swap final pass: replaced"), answer == "Dear team, hello world.");
  }
}

}  // namespace
}  // namespace tessary::dictation
