// Anchors, identities, guarded replacement and live rewriting against a real
// Qt text field in another process.
#include "App/Dictation/Desktop/SafeTextReplacer.h"

#include "Core/Runtime/TaskContext.h"
#include "DesktopTestSupport.h"
#include "Platform/Qt/Clipboard/SystemClipboard.h"

namespace tessary::dictation {
namespace {

namespace ax = platform::ax;
namespace R = SafeTextReplacer;
using testing::TestFieldProcess;
using testing::fieldElement;

const std::string emoji = "\xF0\x9F\x98\x80";

std::string encoded(const std::string& text) { return "--text=" + TestFieldProcess::percentEncoded(text); }

TEST(SafeTextReplacerRead, AnchorsAndIdentityOfAPlainField) {
  TestFieldProcess field({encoded("Hello world"), "--name=Message"});
  ASSERT_TRUE(field.ready());
  const auto element = fieldElement(field);
  ASSERT_TRUE(element);

  const auto live = R::captureLiveStart();
  ASSERT_TRUE(live.anchor);
  EXPECT_EQ(live.anchor->location, 11);
  EXPECT_EQ(live.anchor->length, 0);
  EXPECT_EQ(live.anchor->pid, field.pid());
  EXPECT_TRUE(live.replaceable);
  EXPECT_FALSE(live.isTerminal);
  EXPECT_FALSE(R::captureAnchor());  // a bare caret

  const auto before = R::anchorBeforeCaret(5);
  ASSERT_TRUE(before);
  EXPECT_EQ(before->location, 6);
  EXPECT_FALSE(R::anchorBeforeCaret(12));

  ASSERT_TRUE(ax::axSetSelectedTextRange(element, {6, 5}));
  const auto selection = R::captureAnchor();
  ASSERT_TRUE(selection);
  EXPECT_EQ(selection->location, 6);
  EXPECT_EQ(selection->length, 5);
  EXPECT_FALSE(selection->appName.empty());
  EXPECT_EQ(R::captureLiveStart().anchor->location, 11);  // the end of the selection

  const auto identity = R::targetIdentity(element, field.pid());
  EXPECT_EQ(identity.role, "AXTextField");
  EXPECT_TRUE(identity.identityKnown);
  EXPECT_FALSE(identity.isWebContent);
  EXPECT_FALSE(identity.looksLikeTerminal());
  EXPECT_NE(std::find(identity.descriptions.begin(), identity.descriptions.end(), "Message"),
            identity.descriptions.end());
}

TEST(SafeTextReplacerRead, TerminalsAndRangesAroundAnEmoji) {
  TestFieldProcess field({encoded("ab" + emoji + "cd"), "--description=xterm-256color session"});
  ASSERT_TRUE(field.ready());
  const auto element = fieldElement(field);
  ASSERT_TRUE(element);
  const auto live = R::captureLiveStart();
  EXPECT_TRUE(live.isTerminal);
  EXPECT_FALSE(live.replaceable);
  EXPECT_EQ(R::readText(element, 2, 2), emoji);
  EXPECT_EQ(R::readText(element, 3, 1), "\xEF\xBF\xBD");  // the emoji's second half
  EXPECT_EQ(R::readText(element, 5, 2), std::nullopt);

  R::TargetIdentity identity;
  identity.descriptions = {"My Terminal"};
  EXPECT_TRUE(identity.looksLikeTerminal());
  identity.descriptions = {};
  identity.classTokens = {"XTERM-view"};
  EXPECT_TRUE(identity.looksLikeTerminal());
  identity.classTokens = {"editor"};
  EXPECT_FALSE(identity.looksLikeTerminal());
}

TEST(SafeTextReplacerRead, LooseKeysAndSpaces) {
  EXPECT_EQ(R::looseKey("It\u2019s \u201CFine\u201D\u00A0Now"), "it's \"fine\" now");
  EXPECT_EQ(R::normalizeSpaces(std::string("a\u00A0b\u2007c\u202Fd\u2009e\u200Af")), "a b c d e f");
  EXPECT_EQ(R::normalizeSpaces(std::nullopt), std::nullopt);
  EXPECT_EQ(R::utf16Substring("abcd", 2, 3), std::nullopt);
  EXPECT_EQ(R::utf16Substring("abcd", 1, -1), std::nullopt);
  EXPECT_EQ(R::utf16Substring("abcd", 1, 2), "bc");
}

class SafeTextReplacerReplace : public ::testing::Test {
 protected:
  const std::function<bool()> current = [] { return true; };
};

TEST_F(SafeTextReplacerReplace, ReplacesTheAnchoredRangeAndVerifiesIt) {
  TestFieldProcess field({encoded("Hello world, bye")});
  ASSERT_TRUE(field.ready());
  const auto element = fieldElement(field);
  ASSERT_TRUE(element);
  const auto live = R::captureLiveStart();
  ASSERT_TRUE(live.anchor);
  R::Anchor anchor = *live.anchor;
  anchor.location = 6;
  anchor.length = 5;

  const auto applied = R::replace("world", "there " + emoji, anchor, current);
  EXPECT_EQ(applied.outcome.kind, R::Outcome::Case::replaced) << applied.outcome.sentence;
  EXPECT_EQ(applied.method, R::Method::selectedText);
  ASSERT_TRUE(applied.newAnchor);
  EXPECT_EQ(applied.newAnchor->location, 6);
  EXPECT_EQ(applied.newAnchor->length, 8);  // the emoji counts 2
  EXPECT_EQ(field.text(), "Hello there " + emoji + ", bye");

  // The new anchor puts the old text back.
  const auto back = R::replace("there " + emoji, "world", *applied.newAnchor, current);
  EXPECT_EQ(back.outcome.kind, R::Outcome::Case::replaced);
  EXPECT_EQ(field.text(), "Hello world, bye");
}

TEST_F(SafeTextReplacerReplace, RefusesWithASentenceAndLeavesTheClipboardAsEachRuleSays) {
  TestFieldProcess field({encoded("Hello world")});
  ASSERT_TRUE(field.ready());
  ASSERT_TRUE(fieldElement(field));
  R::Anchor anchor = *R::captureLiveStart().anchor;
  anchor.location = 6;
  anchor.length = 5;
  const std::string clipboardNote = " The new version is on your clipboard.";

  struct Case {
    std::string name;
    std::string expected;
    std::function<bool()> isCurrent;
    std::function<void(R::Anchor&)> alter;
    std::string sentence;
    bool onClipboard;
  };
  const Case cases[] = {
      {"nothing", "", [] { return true; }, {}, "There is nothing to replace.", false},
      {"superseded", "world", [] { return false; }, {},
       "A newer change took over, so this one wasn\u2019t applied.", false},
      {"textChanged", "earth", [] { return true; }, {}, "The text changed since, so it wasn\u2019t replaced." + clipboardNote,
       true},
      {"appSwitched", "world", [] { return true; }, [](R::Anchor& a) { a.pid += 100000; },
       "You switched apps, so nothing was changed there." + clipboardNote, true},
  };
  for (const auto& c : cases) {
    platform::clipboard::setClipboardText("user's own");
    R::Anchor a = anchor;
    if (c.alter) c.alter(a);
    const auto applied = R::replace(c.expected, "planet", a, c.isCurrent);
    EXPECT_EQ(applied.outcome, (R::Outcome{R::Outcome::Case::refused, c.sentence})) << c.name;
    EXPECT_FALSE(applied.newAnchor);
    EXPECT_EQ(testing::clipboardSeenByField(field), c.onClipboard ? "planet" : "user's own") << c.name;
  }
  EXPECT_EQ(field.text(), "Hello world");

  // A cancelled caller is told so before anything is read or written.
  std::stop_source stop;
  stop.request_stop();
  ContextScope scope(TaskContext::current().withStopToken(stop.get_token()));
  EXPECT_EQ(R::replace("world", "planet", anchor, current).outcome.sentence,
            "That was cancelled \u2014 your text is unchanged.");
}

TEST_F(SafeTextReplacerReplace, RefusesATerminal) {
  TestFieldProcess field({encoded("ls -la"), "--description=Terminal"});
  ASSERT_TRUE(field.ready());
  ASSERT_TRUE(fieldElement(field));
  R::Anchor anchor = *R::captureLiveStart().anchor;
  anchor.location = 0;
  anchor.length = 2;
  EXPECT_EQ(R::replace("ls", "cd", anchor, current).outcome.sentence,
            "That\u2019s a terminal \u2014 nothing was typed into it. The new version is on your clipboard.");
  EXPECT_EQ(field.text(), "ls -la");
}

TEST_F(SafeTextReplacerReplace, AFieldThatUndoesEveryWriteEndsCopiedWithTheUsersClipboardKeptMeanwhile) {
  TestFieldProcess field({encoded("Hello world"), "--refuse-writes"});
  ASSERT_TRUE(field.ready());
  ASSERT_TRUE(fieldElement(field));
  R::Anchor anchor = *R::captureLiveStart().anchor;
  anchor.location = 6;
  anchor.length = 5;
  platform::clipboard::setClipboardText("user's own");
  const auto applied = R::replace("world", "planet", anchor, current);
  EXPECT_EQ(applied.outcome.kind, R::Outcome::Case::copied);
  EXPECT_FALSE(applied.method);
  EXPECT_EQ(field.text(), "Hello world");
  EXPECT_EQ(testing::clipboardSeenByField(field), "planet");
}

TEST(SafeTextReplacerLive, RewritesOnlyTheChangedTailAndKeepsTheCaretAtTheEnd) {
  TestFieldProcess field({encoded("Note: ")});
  ASSERT_TRUE(field.ready());
  const auto element = fieldElement(field);
  ASSERT_TRUE(element);
  const long start = 6;

  EXPECT_EQ(R::rewriteLive("", "hello wor", element, start), std::nullopt);
  EXPECT_EQ(field.text(), "Note: hello wor");
  EXPECT_EQ(R::rewriteLive("hello wor", "hello world " + emoji, element, start), std::nullopt);
  EXPECT_EQ(field.text(), "Note: hello world " + emoji);
  EXPECT_EQ(ax::axSelectedTextRange(element), (ax::TextRange{start + 14, 0}));
  // A change inside the emoji's second half rewrites the whole emoji.
  EXPECT_EQ(R::rewriteLive("hello world " + emoji, "hello world \xF0\x9F\x98\x83", element, start), std::nullopt);
  EXPECT_EQ(field.text(), "Note: hello world \xF0\x9F\x98\x83");
  EXPECT_EQ(R::rewriteLive("hello world \xF0\x9F\x98\x83", "hello", element, start), std::nullopt);
  EXPECT_EQ(field.text(), "Note: hello");
  EXPECT_EQ(R::rewriteLive("hello", "hello", element, start), std::nullopt);

  ASSERT_TRUE(ax::axSetSelectedTextRange(element, {0, 0}));
  const auto moved = R::rewriteLive("hello", "hello there", element, start);
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, "the caret is not at the end of the dictation (at 0+0, expected 11; field length 11, text before: 0 units)");

  field.setText("Note: helpo");
  ASSERT_TRUE(ax::axSetSelectedTextRange(element, {11, 0}));
  const auto edited = R::rewriteLive("hello", "help", element, start);
  ASSERT_TRUE(edited);
  // Lengths only: the log never holds the field's words.
  EXPECT_EQ(*edited, "the field changed where the live words were (expected 2 units, found different 2 units)");
}

TEST(SafeTextReplacerLive, SwapsASentenceInPlace) {
  const std::string typed = "hello there. more words";
  TestFieldProcess field({encoded(typed)});
  ASSERT_TRUE(field.ready());
  ASSERT_TRUE(fieldElement(field));
  const auto anchor = *R::captureLiveStart().anchor;  // the caret at the end
  R::Anchor start = anchor;
  start.location = 0;

  const R::SentenceSpan span{0, 12, "hello there.", "Hello there!"};
  const std::string spliced = "Hello there! more words";
  const auto swap = R::replaceSentence(span, start, typed, spliced);
  EXPECT_TRUE(swap.replaced) << swap.reason;
  EXPECT_TRUE(swap.caretBack);
  EXPECT_EQ(field.text(), spliced);

  const auto stale = R::replaceSentence(span, start, spliced, spliced);
  EXPECT_FALSE(stale.replaced);
  EXPECT_EQ(stale.reason, "the field holds different text at that place");
  EXPECT_TRUE(R::caretIsAt(start.element, 0, 23));
  EXPECT_FALSE(R::caretIsAt(start.element, 0, 22));
}

}  // namespace
}  // namespace tessary::dictation
