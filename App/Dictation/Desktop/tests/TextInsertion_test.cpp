// Insertion and the one-shot paste into a real field in another process.
#include "App/Dictation/Desktop/TextInsertion.h"

#include "DesktopTestSupport.h"
#include "Platform/Permissions/DesktopProbes.h"

namespace tessary::dictation {
namespace {

using testing::TestFieldProcess;
namespace clip = platform::clipboard;

TEST(PasteOnce, PastesAndGivesTheUsersClipboardBackOnceTheFieldHasTheText) {
  TestFieldProcess field({"--text=To%3A%20"});
  ASSERT_TRUE(field.ready());
  const auto element = testing::fieldElement(field);
  ASSERT_TRUE(element);
  clip::restoreClipboard({{{{"text/plain", "user's own"}, {"text/html", "<i>user's own</i>"}}}});
  const auto before = clip::snapshotClipboard();

  // Asked over the accessibility bus, as the application does: a blocking
  // question could not be answered while the field waits for our clipboard.
  const bool posted = PasteOnce::pasteText(
      "dear team", false, [&] { return platform::ax::axStringValue(element) == "To: dear team"; });
  EXPECT_TRUE(posted);
  EXPECT_EQ(field.text(), "To: dear team");
  EXPECT_EQ(clip::snapshotClipboard(), before);
  EXPECT_EQ(testing::clipboardSeenByField(field), "user's own");
}

TEST(PasteOnce, ACopyAnotherApplicationMadeMeanwhileStays) {
  clip::setClipboardText("user's own");
  // A read-only field: the paste keys change nothing there.
  TestFieldProcess other({"--read-only"});
  ASSERT_TRUE(other.ready());
  int polls = 0;
  // The target never shows the text; meanwhile another application copies.
  PasteOnce::pasteText("dictated", false, [&] {
    if (++polls == 2) other.copy("copied meanwhile");
    return false;
  }, std::chrono::milliseconds(400));
  EXPECT_EQ(testing::clipboardSeenByField(other), "copied meanwhile");
}

TEST(TextInserter, InsertsThroughAccessibilityElseFallsBackToTheClipboard) {
  TestFieldProcess field({"--text=Hi%20"});
  ASSERT_TRUE(field.ready());
  ASSERT_TRUE(testing::fieldElement(field));
  ASSERT_TRUE(platform::enableAccessibility());
  EXPECT_EQ(TextInserter{}.insert("there"), InsertOutcome::inserted);
  EXPECT_EQ(field.text(), "Hi there");

  TestFieldProcess readOnly({"--text=fixed", "--read-only"});
  ASSERT_TRUE(readOnly.ready());
  ASSERT_TRUE(testing::fieldElement(readOnly));
  EXPECT_EQ(TextInserter{}.insert("words"), InsertOutcome::clipboardFallback);
  EXPECT_EQ(readOnly.text(), "fixed");
  EXPECT_EQ(testing::clipboardSeenByField(readOnly), "words");
}

}  // namespace
}  // namespace tessary::dictation
