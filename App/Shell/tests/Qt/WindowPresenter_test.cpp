// The window presenter on the test display: only the registered main window
// is brought forward; a hidden one is shown again rather than reopened.
#include "App/Shell/Qt/WindowPresenter.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWindow>
#include <memory>

namespace tessary::shell {
namespace {

class WindowPresenterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "presenter_test";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);  // kept for the process
  }
};

TEST_F(WindowPresenterTest, PanelsAreNeverTakenAndAMissingWindowIsReopened) {
  WindowPresenter presenter;
  int reopened = 0;
  presenter.setOpenMainWindowAction([&] { ++reopened; });

  QWindow panel;
  panel.setFlags(Qt::Tool | Qt::FramelessWindowHint);
  panel.show();
  EXPECT_EQ(presenter.findMainWindow(), nullptr);
  presenter.showMainWindow();
  EXPECT_EQ(reopened, 1);

  auto main = std::make_unique<QWindow>();
  presenter.setMainWindow(main.get());
  main->hide();
  EXPECT_EQ(presenter.findMainWindow(), nullptr);  // hidden: not found…
  presenter.showMainWindow();                       // …but shown again, not reopened
  EXPECT_TRUE(main->isVisible());
  EXPECT_EQ(reopened, 1);
  EXPECT_EQ(presenter.findMainWindow(), main.get());

  main.reset();  // released: the weak reference empties
  EXPECT_EQ(presenter.findMainWindow(), nullptr);
  presenter.bringForward();
  EXPECT_EQ(reopened, 2);
}

}  // namespace
}  // namespace tessary::shell
