// Live typing into another application's field: the inserter keeps what it
// believes it typed since the dictation's start and, for each new text, erases
// only the characters after the common prefix (one backspace per character)
// and types the new tail as one text event. `typed` advances only over what
// was really posted, so a failed key never makes later erasing eat the user's
// own text.
#pragma once

#include <functional>
#include <string>

namespace tessary::dictation {

// Where the key events go (the X display in the application).
class KeySink {
 public:
  virtual ~KeySink() = default;
  virtual bool postBackspace() = 0;
  virtual bool postText(const std::string& text) = 0;
};

// Whether synthetic typing may reach the target now.
struct TypingContext {
  bool headless = false;           // no application object
  bool ownAppActive = false;
  bool showsModalWindow = false;
  bool editableFieldFocused = false;
};
bool typingAllowed(const TypingContext& context);

class StreamingTextInserter {
 public:
  explicit StreamingTextInserter(KeySink& keys, std::function<TypingContext()> context = [] {
    return TypingContext{.headless = true};
  });

  const std::string& typed() const { return typed_; }
  void setTyped(std::string text) { typed_ = std::move(text); }

  void update(const std::string& newText);

 private:
  KeySink& keys_;
  std::function<TypingContext()> context_;
  std::string typed_;
};

}  // namespace tessary::dictation
