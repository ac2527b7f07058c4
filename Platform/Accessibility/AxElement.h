// One element of another application's accessibility tree (AT-SPI), and the
// reads and writes the dictation replacer and the probe verbs make on it.
// Attribute names are the ones those callers speak ("AXValue", "AXRole", …);
// each maps onto the AT-SPI call that answers it. Text offsets and lengths
// are UTF-16 code units (AT-SPI's code points are converted here). Every call
// has a short timeout, so an application that hangs cannot stall the caller;
// every failure is an absent result.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _AtspiAccessible AtspiAccessible;

namespace tessary::platform::ax {

// Connects to the accessibility bus once; false when it cannot be reached.
bool connect();

class AxElement {
 public:
  AxElement() = default;
  // Takes over one reference of `accessible` (may be null).
  static AxElement adopt(AtspiAccessible* accessible);
  // Adds a reference of its own.
  static AxElement retain(AtspiAccessible* accessible);

  AtspiAccessible* raw() const { return handle_.get(); }
  explicit operator bool() const { return handle_ != nullptr; }

  std::string busName() const;
  std::string objectPath() const;

  // The same element: the same bus name and object path.
  friend bool operator==(const AxElement& a, const AxElement& b);

 private:
  std::shared_ptr<AtspiAccessible> handle_;
};

struct TextRange {
  long location = 0;
  long length = 0;
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

// "AXRole" ("AXTextField", "AXTextArea", "AXComboBox", else the AT-SPI role
// name), "AXValue", "AXSelectedText", "AXDescription", "AXTitle",
// "AXRoleDescription"; any other name is looked up among the element's object
// attributes ("tag", "class", "id", …).
std::optional<std::string> axStringAttribute(const AxElement& element, std::string_view attribute);

// The element's whole text, when it has text.
std::optional<std::string> axStringValue(const AxElement& element);

// The selection, or the caret as an empty range.
std::optional<TextRange> axSelectedTextRange(const AxElement& element);

// The text of a range; nothing when the range is out of bounds or cuts a
// character that AT-SPI cannot split.
std::optional<std::string> axStringForRange(const AxElement& element, TextRange range);

// True when the element carries the attribute at all: "AXInvalid" (a form
// control), "ChromeAXNodeId", "AXDOMIdentifier", "AXDOMClassList" (web
// content), or any object attribute.
bool axHasAttribute(const AxElement& element, std::string_view attribute);

// "AXDOMClassList": the class tokens of web content, when it has a class.
std::optional<std::vector<std::string>> axClassList(const AxElement& element);

AxElement axParent(const AxElement& element);
// The child at `index`; null when there is none.
AxElement axChildAt(const AxElement& element, int index);
// Number of children; nothing when it cannot be read.
std::optional<int> axChildCount(const AxElement& element);
// Process id of the element's application; 0 when it cannot be read.
int axProcessId(const AxElement& element);
// Whether "AXValue", "AXSelectedText" or "AXSelectedTextRange" can be written.
bool axIsSettable(const AxElement& element, std::string_view attribute);

// The attribute names this layer answers for the element, and the
// parameterized ones ("AXStringForRange", "AXReplaceRangeWithText" on text).
std::vector<std::string> axAttributeNames(const AxElement& element);
std::vector<std::string> axParameterizedAttributeNames(const AxElement& element);

// Replaces the units of `range` with `text`, leaving the selection alone.
bool axReplaceRange(const AxElement& element, TextRange range, std::string_view text);
bool axIsFocused(const AxElement& element);

bool axSetSelectedTextRange(const AxElement& element, TextRange range);
// Replaces the current selection (or inserts at the caret).
bool axSetSelectedText(const AxElement& element, std::string_view text);
bool axSetValue(const AxElement& element, std::string_view text);

// The application roots on the bus, in the bus's order.
std::vector<AxElement> applications();
// The application root with this process id; null when none is on the bus.
AxElement applicationOfProcess(int pid);
// The application's active top-level window; null when none is active.
AxElement activeWindow(const AxElement& application);
// The focused element in an application's tree, searched depth-first over at
// most a few thousand elements.
AxElement focusedDescendant(const AxElement& application);

}  // namespace tessary::platform::ax
