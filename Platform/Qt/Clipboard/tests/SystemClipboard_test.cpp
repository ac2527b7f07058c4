// The clipboard as another application on the display reads it.
#include "Platform/Qt/Clipboard/SystemClipboard.h"

#include "TestFieldProcess.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>

#include <future>

namespace tessary::platform::clipboard {
namespace {

using platform::testing::TestFieldProcess;

// Another process reads the clipboard while this one keeps serving it.
std::string readFromOtherProcess(TestFieldProcess& field) {
  auto answer = std::async(std::launch::async, [&] { return field.clipboard(); });
  while (answer.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return answer.get();
}

TEST(SystemClipboard, SnapshotsEveryFormatAndRestoresIt) {
  TestFieldProcess field;
  ASSERT_TRUE(field.ready());

  ClipboardSnapshot rich{{{{"text/plain", "user's words"}, {"text/html", "<b>user's words</b>"},
                           {"application/x-custom", std::string("\0\1\2", 3)}}}};
  restoreClipboard(rich);
  const auto taken = snapshotClipboard();
  ASSERT_EQ(taken.size(), 1u);
  for (const auto& format : rich.front().formats)
    EXPECT_NE(std::find(taken.front().formats.begin(), taken.front().formats.end(), format),
              taken.front().formats.end())
        << format.first;

  setClipboardText("dictated", true);
  EXPECT_EQ(clipboardText(), "dictated");
  EXPECT_TRUE(ownsClipboard());
  EXPECT_EQ(readFromOtherProcess(field), "dictated");

  restoreClipboard(taken);
  EXPECT_EQ(readFromOtherProcess(field), "user's words");
  EXPECT_EQ(snapshotClipboard(), taken);

  restoreClipboard({});
  EXPECT_TRUE(snapshotClipboard().empty());
}

}  // namespace
}  // namespace tessary::platform::clipboard

// The application is made only when the tests run, not when they are listed.
class GuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "tessary_clipboard_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QGuiApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QGuiApplication> app_;
};

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new GuiEnvironment);
  return RUN_ALL_TESTS();
}
