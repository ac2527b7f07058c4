// The result card's polish and undo through the delegate into a real text
// field of another process, over the accessibility bus: the text changes in
// place, comes back on undo, and once the user edited it the original goes
// to the clipboard instead.
#include <QGuiApplication>

#include <future>

#include "App/Dictation/Desktop/DesktopWait.h"
#include "App/Dictation/Desktop/SafeTextReplacer.h"
#include "App/MeetingLifecycle/tests/Qt/DelegateFixture.h"
#include "Platform/Accessibility/FocusTracker.h"
#include "Platform/Qt/Clipboard/SystemClipboard.h"
#include "TestFieldProcess.h"

namespace tessary::lifecycle::test {
namespace {

namespace R = dictation::SafeTextReplacer;
using platform::testing::TestFieldProcess;

void pump(std::chrono::milliseconds duration) {
  QElapsedTimer timer;
  timer.start();
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  } while (timer.elapsed() < duration.count());
}

// The guarded replacer and the clipboard as the application binds them: the
// replacer and the clipboard are used on the main thread, which keeps serving
// the clipboard while it waits.
struct DesktopRewrite : RewriteServices {
  Applied replace(const std::string& expected, const std::string& replacement, const Anchor& anchor,
                  const std::function<bool()>& isCurrent) override {
    Applied applied;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { applied = R::replace(expected, replacement, anchor, isCurrent); },
        Qt::BlockingQueuedConnection);
    return applied;
  }
  std::optional<Anchor> anchorForTypedText(std::size_t length) override {
    return R::anchorBeforeCaret(static_cast<long>(length));
  }
  std::optional<Anchor> captureAnchor() override { return R::captureAnchor(); }
  void copyToClipboard(const std::string& text) override {
    platform::clipboard::clearClipboard();
    platform::clipboard::setClipboardText(text);
  }
  dictation::DictationResult polish(const std::string&) override { return {}; }
};

class RewriteOnTheDesktop : public DelegateFixture {
 protected:
  void SetUp() override {
    DelegateFixture::SetUp();
    dictation::installDesktopWait([](std::chrono::milliseconds d) { pump(d); });
    env.rewriteServices = std::make_shared<DesktopRewrite>();
  }
  void TearDown() override {
    dictation::installDesktopWait({});
    DelegateFixture::TearDown();
  }
  std::string clipboardSeenBy(TestFieldProcess& field) {
    auto answer = std::async(std::launch::async, [&] { return field.clipboard(); });
    while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) pump(std::chrono::milliseconds(5));
    return answer.get();
  }
};

TEST_F(RewriteOnTheDesktop, PolishAndUndoChangeTheFieldAndAnEditedFieldKeepsItsText) {
  TestFieldProcess field({"--text=" + TestFieldProcess::percentEncoded("hello there")});
  ASSERT_TRUE(field.ready());
  ASSERT_TRUE(spinUntil([&] { return bool(platform::ax::focusedElement(field.pid())); }));
  auto& d = make();
  d.setResultAnchor(env.rewriteServices->anchorForTypedText(11));
  ASSERT_TRUE(d.resultAnchor());
  DictationResult result;
  result.insertedText = "hello there";
  result.polished = "Hello there.";
  result.appName = "Test Field";
  result.wasInserted = true;
  panel.setResult(result);

  d.polishResult();
  ASSERT_TRUE(ended([&] { return d.rewriteFinished(); }));
  EXPECT_EQ(field.text(), "Hello there.");
  ASSERT_TRUE(panel.replacement());
  EXPECT_TRUE(std::holds_alternative<ReplacementResult::Replaced>(panel.replacement()->outcome));

  d.undoReplacement();
  ASSERT_TRUE(ended([&] { return d.rewriteFinished(); }));
  EXPECT_EQ(field.text(), "hello there");
  EXPECT_TRUE(panel.replacement()->undone);

  d.polishResult();
  ASSERT_TRUE(ended([&] { return d.rewriteFinished(); }));
  EXPECT_EQ(field.text(), "Hello there.");
  field.setText("Something else entirely");  // the user rewrote it meanwhile
  d.undoReplacement();
  ASSERT_TRUE(ended([&] { return d.rewriteFinished(); }));
  EXPECT_EQ(field.text(), "Something else entirely") << "an edited field is left alone";
  ASSERT_TRUE(std::holds_alternative<ReplacementResult::Refused>(panel.replacement()->outcome));
  EXPECT_EQ(std::get<ReplacementResult::Refused>(panel.replacement()->outcome).message,
            "That text has changed since — the original is on your clipboard instead.");
  EXPECT_EQ(clipboardSeenBy(field), "hello there");
}

}  // namespace
}  // namespace tessary::lifecycle::test

// The application is made when the tests run, not when they are listed (no display then).
class DesktopApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "tessary_app_meeting_lifecycle_desktop_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QGuiApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QGuiApplication> app_;
};

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new DesktopApplication);
  return RUN_ALL_TESTS();
}
