// The pill and the drawer in their real windows on the test display.
#include "App/Dictation/Qml/DictationPanels.h"

#include <gtest/gtest.h>

#include "../GuiTestMain.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickView>
#include <QScreen>
#include <QtQml/qqmlextensionplugin.h>

#include "App/Dictation/Qml/DictationViewModels.h"
#include "Platform/X11/OverlayWindow.h"

Q_IMPORT_QML_PLUGIN(Tessary_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Tessary_DictationPlugin)

namespace tessary::dictation {
namespace {

bool waitFor(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 3000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

TEST(DictationPanels, ThePillSitsAboveTheBottomAndTakesNoFocus) {
  DictationPillViewModel viewModel;
  PillPanel panel(viewModel);
  panel.show();
  QQuickView* first = panel.window();
  ASSERT_TRUE(first);
  ASSERT_TRUE(waitFor([&] { return first->isExposed(); }));
  EXPECT_EQ(first->status(), QQuickView::Ready);
  const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(first->geometry().bottom(), free.bottom() - 96);
  EXPECT_LE(std::abs(first->geometry().center().x() - free.center().x()), 1);
  EXPECT_NE(QGuiApplication::focusWindow(), first);
  panel.show();
  EXPECT_EQ(panel.window(), first);  // one panel, placed again
}

TEST(DictationPanels, TheDrawerLetsClicksThroughAndOpens) {
  NotchDrawerModel model;
  NotchDrawerPanel panel(model);
  panel.show();
  ASSERT_TRUE(panel.window());
  EXPECT_FALSE(model.open());
  ASSERT_TRUE(waitFor([&] { return model.open(); }));
  EXPECT_EQ(model.tabWidth(), 440);
  EXPECT_EQ(panel.window()->geometry().top(), QGuiApplication::primaryScreen()->geometry().top());
  EXPECT_TRUE(platform::x11::isOverrideRedirect(*panel.window()));
  EXPECT_TRUE(platform::x11::readInputShape(*panel.window()).empty());
}

}  // namespace
}  // namespace tessary::dictation

int main(int argc, char** argv) { return tessary::dictation::testing::runGuiTests(argc, argv); }
