#include "App/Dictation/StreamingTextInserter.h"

#include <gtest/gtest.h>

namespace tessary::dictation {
namespace {

class RecordingKeys : public KeySink {
 public:
  std::vector<std::string> events;  // "⌫" for a backspace, else the text
  int failBackspacesAfter = -1;
  bool failText = false;
  bool postBackspace() override {
    if (failBackspacesAfter == 0) return false;
    if (failBackspacesAfter > 0) --failBackspacesAfter;
    events.push_back("\u232B");
    return true;
  }
  bool postText(const std::string& text) override {
    if (failText) return false;
    events.push_back(text);
    return true;
  }
};

TEST(StreamingTextInserter, TypesOnlyTheChangedTail) {
  const std::string bs = "\u232B";
  struct Case {
    std::string typed, next;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"Hello", "Hello world", {" world"}},
      {"Hello there", "Hello world", {bs, bs, bs, bs, bs, "world"}},
      {"caf\xC3\xA9", "cafe", {bs, "e"}},
      {"cafe\xCC\x81", "cafe", {bs, "e"}},  // e + combining accent is one character
      {"hi \xF0\x9F\x98\x80", "hi \xF0\x9F\x98\x83", {bs, "\xF0\x9F\x98\x83"}},
      {"same", "same", {}},
      {"abc", "", {bs, bs, bs}},
  };
  for (const auto& c : cases) {
    RecordingKeys keys;
    StreamingTextInserter inserter(keys);
    inserter.setTyped(c.typed);
    inserter.update(c.next);
    EXPECT_EQ(keys.events, c.events) << c.typed << " -> " << c.next;
    EXPECT_EQ(inserter.typed(), c.next);
  }
}

TEST(StreamingTextInserter, BelievesOnlyWhatWasPosted) {
  RecordingKeys keys;
  StreamingTextInserter inserter(keys);
  inserter.setTyped("Hello there");
  keys.failBackspacesAfter = 2;
  inserter.update("Hello world");
  EXPECT_EQ(inserter.typed(), "Hello the");  // two erased, the rest still stands

  keys.failBackspacesAfter = -1;
  keys.failText = true;
  inserter.update("Hello world");
  EXPECT_EQ(inserter.typed(), "Hello ");  // erased to the prefix, the new tail never went out
}

TEST(StreamingTextInserter, TypesOnlyWhereTypingIsAllowed) {
  struct Case {
    TypingContext context;
    bool allowed;
  };
  const Case cases[] = {
      {{.headless = true}, true},
      {{.ownAppActive = false}, true},
      {{.ownAppActive = true, .editableFieldFocused = false}, false},
      {{.ownAppActive = true, .editableFieldFocused = true}, true},
      {{.ownAppActive = true, .showsModalWindow = true, .editableFieldFocused = true}, false},
      {{.ownAppActive = false, .showsModalWindow = true}, true},
  };
  for (const auto& c : cases) {
    RecordingKeys keys;
    StreamingTextInserter inserter(keys, [&] { return c.context; });
    inserter.update("text");
    EXPECT_EQ(inserter.typed(), c.allowed ? "text" : "");
    EXPECT_EQ(keys.events.empty(), !c.allowed);
  }
}

}  // namespace
}  // namespace tessary::dictation
