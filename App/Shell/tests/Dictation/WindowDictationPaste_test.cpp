// The finish's paste into a real text field of another process on the test
// display: the keys land in the field the dictation began in, a terminal gets
// Ctrl+Shift+V, no copy chord is ever sent, and once the focus has moved to
// another window the keys are withheld while the text stays on the clipboard.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWindow>

#include "App/Shell/Composition/WindowDictationServices.h"
#include "App/Shell/Rules/SupportPaths.h"
#include "FieldSupport.h"

namespace tessary::window {
namespace {

using platform::testing::TestFieldProcess;
using namespace testing;

class WindowDictationPaste : public testing::DesktopTest {
 protected:
  // The program in front as the dictation's target, once there is one.
  std::string frontTarget() {
    std::string target;
    eventually([&] {
      target = services_.frontApplication();
      return !target.empty();
    });
    return target;
  }

  WindowDictationServices services_;
};

TEST_F(WindowDictationPaste, ThePasteLandsInTheTargetWithCtrlV) {
  TestFieldProcess field;
  ASSERT_TRUE(field.ready());
  const std::string target = frontTarget();
  ASSERT_FALSE(target.empty());

  ASSERT_TRUE(services_.paste("Dinner at eight.", target));
  EXPECT_TRUE(eventually([&] { return text(field) == "Dinner at eight."; })) << text(field);
  EXPECT_EQ(keys(field), "Ctrl+V");
  EXPECT_EQ(clipboard(field), "Dinner at eight.") << "the text stays on the clipboard";
}

TEST_F(WindowDictationPaste, ATerminalGetsCtrlShiftVAndNeverACopyChord) {
  TestFieldProcess field({"--description=Terminal"});
  ASSERT_TRUE(field.ready());
  const std::string target = frontTarget();
  ASSERT_FALSE(target.empty());

  ASSERT_TRUE(services_.paste("ls -la", target));
  EXPECT_TRUE(eventually([&] { return keys(field) == "Ctrl+Shift+V"; })) << keys(field);
  EXPECT_EQ(clipboard(field), "ls -la");
  pump(200);
  EXPECT_EQ(keys(field).find("Ctrl+C"), std::string::npos) << "a copy chord interrupts a terminal";
}

TEST_F(WindowDictationPaste, TheKeysAreWithheldOnceTheFocusMovedToAnotherWindow) {
  TestFieldProcess dictatedInto;
  ASSERT_TRUE(dictatedInto.ready());
  const std::string target = frontTarget();
  ASSERT_FALSE(target.empty());

  // Another window of the same program takes the focus while the cleanup runs.
  TestFieldProcess elsewhere;
  ASSERT_TRUE(elsewhere.ready());
  EXPECT_FALSE(services_.paste("Private note.", target));
  pump(500);
  EXPECT_EQ(text(elsewhere), "");
  EXPECT_EQ(keys(elsewhere), "");
  EXPECT_EQ(text(dictatedInto), "");
  EXPECT_EQ(clipboard(elsewhere), "Private note.") << "the text waits on the clipboard";
}

TEST_F(WindowDictationPaste, DictatingIntoOurOwnWindowNamesThisApplication) {
  QWindow own;
  own.resize(300, 80);
  own.show();
  own.requestActivate();
  std::string target;
  ASSERT_TRUE(eventually([&] {
    target = services_.frontApplication();
    return target == shell::kBundleID;
  })) << target;
  const auto source = services_.sourceApplication(target);
  EXPECT_TRUE(source.isThisApplication);
  EXPECT_EQ(source.name, "Tessary");
}

}  // namespace
}  // namespace tessary::window
