// The spoken command's selection read from a real text field of another
// process: through AT-SPI, and from the PRIMARY selection only while the
// front application owns it; no copy chord reaches the field either way.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "App/Shell/Composition/WindowCommandServices.h"
#include "FieldSupport.h"

namespace tessary::window {
namespace {

using namespace testing;

class WindowCommandSelection : public testing::DesktopTest {
 protected:
  // Read off the main thread, as the delegate does, while this one keeps turning.
  static std::optional<std::string> read(const std::function<std::optional<std::string>()>& reader) {
    auto answer = std::async(std::launch::async, reader);
    while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) pump(5);
    return answer.get();
  }

  CommandServices command_ = windowCommandServices(nullptr);
};

TEST_F(WindowCommandSelection, TheSelectedTextIsReadWithoutACopyChord) {
  TestFieldProcess field({"--text=Ship%20it%20on%20Friday"});
  ASSERT_TRUE(field.ready());
  field.selectAll();

  std::optional<std::string> byAccessibility;
  EXPECT_TRUE(eventually([&] {
    byAccessibility = read(command_.selectionByAccessibility);
    return byAccessibility == "Ship it on Friday";
  })) << byAccessibility.value_or("<none>");
  EXPECT_EQ(read(command_.primarySelection), "Ship it on Friday");
  EXPECT_EQ(keys(field), "") << "nothing was typed into the field";
}

TEST_F(WindowCommandSelection, APrimarySelectionOfAnotherApplicationIsNotRead) {
  TestFieldProcess behind({"--text=Someone%20else%27s%20words"});
  ASSERT_TRUE(behind.ready());
  behind.selectAll();  // the window behind owns PRIMARY
  TestFieldProcess front({"--text=Nothing%20selected"});
  ASSERT_TRUE(front.ready());

  EXPECT_EQ(read(command_.primarySelection), std::nullopt);
  EXPECT_EQ(keys(front), "");
  EXPECT_EQ(keys(behind), "");
}

}  // namespace
}  // namespace tessary::window
