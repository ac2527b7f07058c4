// The accessibility reads and writes against a real Qt text field in a
// process of its own, over the test desktop's AT-SPI bus.
#include "Platform/Accessibility/AxElement.h"
#include "Platform/Accessibility/FocusTracker.h"
#include "Platform/Accessibility/FrontApplication.h"
#include "TestFieldProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace tessary::platform::ax {
namespace {

using testing::TestFieldProcess;

const std::string emoji = "\xF0\x9F\x98\x80";
const std::string start = "Hi " + emoji + " there";  // 11 UTF-16 units

// The field's element, once its application has joined the bus.
AxElement fieldOf(const TestFieldProcess& field) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (auto element = focusedElement(field.pid())) return element;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return {};
}

class AxElementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(connect()) << "no accessibility bus (source scripts/test-services.sh)";
  }
};

TEST_F(AxElementTest, ReadsTheFocusedFieldInUtf16Units) {
  TestFieldProcess field({"--text=" + TestFieldProcess::percentEncoded(start), "--name=Subject"});
  ASSERT_TRUE(field.ready());
  const auto element = fieldOf(field);
  ASSERT_TRUE(element);

  EXPECT_EQ(axProcessId(element), field.pid());
  EXPECT_EQ(axStringAttribute(element, "AXRole"), "AXTextField");
  EXPECT_EQ(axStringAttribute(element, "AXTitle"), "Subject");
  EXPECT_EQ(axStringValue(element), start);
  EXPECT_EQ(axSelectedTextRange(element), (TextRange{11, 0}));  // the caret after setText
  EXPECT_EQ(axStringForRange(element, {3, 2}), emoji);
  EXPECT_EQ(axStringForRange(element, {6, 5}), "there");
  EXPECT_EQ(axStringForRange(element, {4, 2}), std::nullopt);  // cuts the emoji
  EXPECT_EQ(axStringForRange(element, {6, 6}), std::nullopt);
  EXPECT_TRUE(axIsSettable(element, "AXValue"));
  EXPECT_TRUE(axIsSettable(element, "AXSelectedText"));
  EXPECT_EQ(axChildCount(element), 0);

  // The same element read twice is equal; its parent is another.
  EXPECT_EQ(fieldOf(field), element);
  const auto parent = axParent(element);
  EXPECT_TRUE(parent);
  EXPECT_FALSE(parent == element);

  const auto front = frontApplication();
  ASSERT_TRUE(front);
  EXPECT_EQ(front->pid, field.pid());
  EXPECT_FALSE(front->name.empty());
}

TEST_F(AxElementTest, SelectsAndReplacesAroundAnEmoji) {
  TestFieldProcess field({"--text=" + TestFieldProcess::percentEncoded(start)});
  ASSERT_TRUE(field.ready());
  const auto element = fieldOf(field);
  ASSERT_TRUE(element);

  ASSERT_TRUE(axSetSelectedTextRange(element, {3, 2}));
  EXPECT_EQ(axSelectedTextRange(element), (TextRange{3, 2}));
  EXPECT_EQ(axStringAttribute(element, "AXSelectedText"), emoji);
  EXPECT_FALSE(axSetSelectedTextRange(element, {4, 1}));  // half a character

  ASSERT_TRUE(axSetSelectedTextRange(element, {6, 5}));
  ASSERT_TRUE(axSetSelectedText(element, "w\xC3\xB6rld " + emoji));
  EXPECT_EQ(field.text(), "Hi " + emoji + " w\xC3\xB6rld " + emoji);

  ASSERT_TRUE(axSetValue(element, "plain"));
  EXPECT_EQ(field.text(), "plain");
  ASSERT_TRUE(axSetSelectedTextRange(element, {5, 0}));
  EXPECT_EQ(axSelectedTextRange(element), (TextRange{5, 0}));
}

TEST_F(AxElementTest, DescribesAreaAndReadOnlyFields) {
  TestFieldProcess area({"--multiline", "--description=Terminal", "--read-only", "--text=one%0Atwo"});
  ASSERT_TRUE(area.ready());
  const auto element = fieldOf(area);
  ASSERT_TRUE(element);
  EXPECT_EQ(axStringAttribute(element, "AXRole"), "AXTextArea");
  EXPECT_EQ(axStringAttribute(element, "AXDescription"), "Terminal");
  EXPECT_EQ(axStringValue(element), "one\ntwo");
  EXPECT_FALSE(axIsSettable(element, "AXValue"));
  EXPECT_FALSE(axHasAttribute(element, "ChromeAXNodeId"));
  EXPECT_FALSE(axHasAttribute(element, "AXInvalid"));
  EXPECT_EQ(axClassList(element), std::nullopt);
}

TEST_F(AxElementTest, AReadOnlyLineRefusesWrites) {
  TestFieldProcess line({"--read-only", "--text=fixed"});
  ASSERT_TRUE(line.ready());
  const auto element = fieldOf(line);
  ASSERT_TRUE(element);
  EXPECT_FALSE(axIsSettable(element, "AXSelectedText"));
  EXPECT_FALSE(axSetSelectedText(element, "more"));
  EXPECT_FALSE(axSetValue(element, "other"));
  EXPECT_EQ(line.text(), "fixed");
}

TEST_F(AxElementTest, AHungApplicationAnswersNothingSoon) {
  TestFieldProcess field({"--text=waiting"});
  ASSERT_TRUE(field.ready());
  const auto element = fieldOf(field);
  ASSERT_TRUE(element);
  kill(field.pid(), SIGSTOP);
  const auto before = std::chrono::steady_clock::now();
  const auto value = axStringValue(element);
  const auto waited = std::chrono::steady_clock::now() - before;
  kill(field.pid(), SIGCONT);
  EXPECT_EQ(value, std::nullopt);
  EXPECT_LT(waited, std::chrono::seconds(5));
}

}  // namespace
}  // namespace tessary::platform::ax
