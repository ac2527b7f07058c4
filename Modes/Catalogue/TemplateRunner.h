// Runs one template over a text through a text engine.
#pragma once

#include <string>
#include <string_view>

#include "Core/Domain/Template.h"
#include "Modes/Catalogue/TextEngine.h"

namespace tessary {

// A service with no state of its own, so calls need no lock and may come from
// any thread.
class TemplateRunner {
 public:
  // Hands the composed prompt to `engine` and returns its stream unchanged,
  // without waiting for it; an engine error reaches the caller through the stream.
  TextStream run(const Template& templ, std::string_view text, TextEngine& engine) const;

  // The template's prompt, a blank line, then the text; either part alone when
  // the other is empty.
  static std::string composePrompt(std::string_view templatePrompt, std::string_view text);
};

}  // namespace tessary
